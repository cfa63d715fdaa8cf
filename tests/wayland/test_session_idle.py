"""The program native on a compositor that offers no idle inhibition (mutter
43, weston 10): it asks the session instead, as GNOME honours it, through
its session manager (org.gnome.SessionManager.Inhibit with the idle flag),
once a show, and lets go when the show ends; where the compositor offers the
protocol (sway) it asks nothing of the session. A bus or a session manager
that never answers holds the show up neither at its start nor at its end.

The session manager is a stand-in (session_manager.py) on a bus of the test's
own. mutter runs headless, with a virtual monitor and no XWayland, on that
bus, as in a GNOME session: its idle monitor follows the session manager's
InhibitedActions, as gnome-shell's lock and gnome-settings-daemon's blanking
follow that monitor."""

import json
import os
import signal
import socket
import subprocess
import threading
import time
import unittest

import compositors
import shows

ZARVO = compositors.harness.binary()
harness = compositors.harness
HERE = os.path.dirname(os.path.abspath(__file__))
# Debian's own Python, for its GObject bindings (python3-gi).
PYTHON = "/usr/bin/python3"
ASKED = ["Inhibit", "zarvo", 0, "Showing zarvo", 8]
# A watch of mutter's idle monitor fires after a second of idle time: twice
# that is long enough to see that it does not.
IDLE_QUIET = 2


def require_python_gi():
    found = os.path.exists(PYTHON) and subprocess.run(
        [PYTHON, "-c", "import gi; gi.require_version('Gio', '2.0')"],
        capture_output=True).returncode == 0
    if not found:
        raise unittest.SkipTest("not installed: python3-gi for %s" % PYTHON)


class Session:
    """A session bus (dbus-daemon) run as the compositor's user, with the
    stand-in session manager on it; silent, one that never answers."""

    def __init__(self, compositor, silent=False):
        compositors.require("dbus-daemon")
        require_python_gi()
        self.compositor, self.silent = compositor, silent
        self._daemon = self._manager = None

    def __enter__(self):
        c = self.compositor
        self._daemon = subprocess.Popen(
            c.as_user(["dbus-daemon", "--session", "--nofork", "--print-address=1"]),
            env=c.base_env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            stdin=subprocess.DEVNULL, text=True, start_new_session=True)
        self.address = self._daemon.stdout.readline().strip()
        if not self.address:
            self.__exit__(None, None, None)
            raise AssertionError("dbus-daemon did not start")
        self.env = {"DBUS_SESSION_BUS_ADDRESS": self.address}
        self._log = os.path.join(c.top, "session-manager.log")
        with open(self._log, "wb") as out:
            self._manager = subprocess.Popen(
                c.as_user([PYTHON, os.path.join(HERE, "session_manager.py")]
                          + (["--silent"] if self.silent else [])),
                env=dict(c.base_env(), **self.env), stdin=subprocess.PIPE, stdout=out,
                stderr=subprocess.STDOUT, start_new_session=True)
        if not harness.wait_until(lambda: self.seen("owned"), 10):
            self.__exit__(None, None, None)
            raise AssertionError("the session manager did not start: %s" % self.seen())
        return self

    def seen(self, what=None):
        """Every line the session manager wrote, or those that start with what."""
        lines = []
        with open(self._log) as f:
            for line in f:
                try:
                    lines.append(json.loads(line))
                except ValueError:
                    lines.append(["said", line.rstrip()])
        return [l for l in lines if what is None or l[0] == what]

    def calls(self):
        return [l for l in self.seen() if l[0] in ("Inhibit", "Uninhibit")]

    def watch_idle(self):
        self._manager.stdin.write(b"watch\n")
        self._manager.stdin.flush()
        if not harness.wait_until(lambda: self.seen("watching"), 10):
            raise AssertionError("no idle watch on mutter: %s" % self.seen())

    def __exit__(self, *exc):
        for process in (self._manager, self._daemon):
            compositors.end_group(process, 5)
        if self._manager is not None:
            self._manager.stdin.close()
        if self._daemon is not None:
            self._daemon.stdout.close()
        return False


class MutterInASession(compositors.Compositor):
    """mutter 43 headless (one virtual 800x600 monitor, no XWayland) on a
    session bus of its own, the session manager on it from the start, as
    gnome-session is before mutter."""

    def __init__(self, silent=False):
        compositors.require("mutter")
        super().__init__()
        self.session = Session(self, silent)

    def __enter__(self):
        self.session.__enter__()
        try:
            self._start_server(["mutter", "--headless", "--virtual-monitor", "800x600",
                                "--wayland", "--no-x11"],
                               dict(self.base_env(), **self.session.env), "mutter.log")
        except BaseException:
            self.session.__exit__(None, None, None)
            raise
        return self

    def base_env(self):
        env = super().base_env()
        if getattr(self.session, "env", None):
            env.update(self.session.env)
        return env

    def __exit__(self, *exc):
        super().__exit__(*exc)
        self.session.__exit__(*exc)


class DeafBus:
    """A socket the program is sent to as its session bus that never answers:
    one that takes each connection and says nothing on it (answering), or one
    whose queue of connections waiting is full, so that none completes."""

    def __init__(self, compositor, answering):
        self.path = os.path.join(compositor.top, "deaf-bus")
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(self.path)
        os.chmod(self.path, 0o777)
        self.taken, self._fillers = [], []
        self.env = {"DBUS_SESSION_BUS_ADDRESS": "unix:path=%s" % self.path}
        if answering:
            self.listener.listen(8)
            threading.Thread(target=self._take, daemon=True).start()
        else:
            self.listener.listen(0)
            while True:
                filler = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                filler.setblocking(False)
                try:
                    filler.connect(self.path)
                except BlockingIOError:
                    filler.close()
                    break
                self._fillers.append(filler)

    def _take(self):
        try:
            while True:
                self.taken.append(self.listener.accept()[0])
        except OSError:
            pass

    def close(self):
        for s in self.taken + self._fillers + [self.listener]:
            s.close()


def end_by_sigterm(test, c, show):
    """SIGTERM ends the show at once with 0, whatever its bus does: how long it took."""
    began = time.monotonic()
    os.kill(show.pid, signal.SIGTERM)
    test.assertEqual(c.wait_exit(show, 3), 0)
    took = time.monotonic() - began
    test.assertEqual(c.output(show), ("", ""))
    return took


def title_on(c):
    if c.wait_for_screen(shows.has_title, 15) is None:
        raise AssertionError("no title card")


class Gnome(unittest.TestCase):
    def test_the_session_keeps_mutter_from_idling_until_the_show_ends(self):
        with MutterInASession() as c:
            session = c.session
            show = c.start(ZARVO)
            self.assertTrue(harness.wait_until(lambda: session.seen("granted"), 20),
                            "the session was asked nothing: %s" % session.seen())
            # A watch added now fires at once on a session idle for over a
            # second, unless the session manager holds an idle inhibition.
            session.watch_idle()
            self.assertFalse(harness.wait_until(lambda: session.seen("idle"), IDLE_QUIET),
                             "mutter went idle over the show")
            end_by_sigterm(self, c, show)
            cookie = session.seen("granted")[0][1]
            self.assertTrue(harness.wait_until(lambda: len(session.calls()) == 2, 5),
                            session.seen())
            self.assertEqual(session.calls(), [ASKED, ["Uninhibit", cookie]])
            # Let go of, the session goes idle a second later.
            self.assertTrue(harness.wait_until(lambda: session.seen("idle"), 5),
                            "mutter never went idle after the show")


class Asking(unittest.TestCase):
    def test_asked_once_and_let_go_only_where_the_compositor_offers_no_inhibition(self):
        # sway offers the protocol; weston 10, like mutter, does not.
        for name, make, asks in (("weston", compositors.WestonHeadless, True),
                                 ("sway", compositors.Sway, False)):
            with self.subTest(name), make() as c, Session(c) as session:
                show = c.start(ZARVO, session.env)
                title_on(c)
                if asks:
                    self.assertTrue(harness.wait_until(lambda: session.seen("granted"), 10),
                                    session.seen())
                end_by_sigterm(self, c, show)
                expected = [ASKED, ["Uninhibit", session.seen("granted")[0][1]]] if asks else []
                harness.wait_until(lambda: len(session.calls()) == len(expected), 5)
                self.assertEqual(session.calls(), expected)
                self.assertEqual(session.seen("dropped"), [])


class StuckBus(unittest.TestCase):
    def test_a_bus_that_does_not_answer_holds_the_show_up_neither_at_start_nor_end(self):
        # The show's title comes and SIGTERM ends it as with no bus at all.
        ways = ("a session manager that never answers", "a bus that takes the connection and "
                "says nothing", "a bus that never takes the connection")
        for way in ways:
            with self.subTest(way), compositors.WestonHeadless() as c:
                if way == ways[0]:
                    with Session(c, silent=True) as session:
                        show = c.start(ZARVO, session.env)
                        title_on(c)
                        self.assertTrue(harness.wait_until(lambda: session.calls(), 10))
                        took = end_by_sigterm(self, c, show)
                        self.assertEqual(session.calls(), [ASKED])
                else:
                    bus = DeafBus(c, answering=way == ways[1])
                    try:
                        show = c.start(ZARVO, bus.env)
                        title_on(c)
                        if way == ways[1]:
                            self.assertTrue(harness.wait_until(lambda: bus.taken, 10),
                                            "the show never asked")
                        took = end_by_sigterm(self, c, show)
                    finally:
                        bus.close()
                print("%s: ended %.2f s after SIGTERM" % (way, took))


if __name__ == "__main__":
    harness.main()
