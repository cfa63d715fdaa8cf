"""Starts on a Wayland compositor that cannot be used, each played by a socket
of the test's own where a compositor would listen: one whose queue of
connections is full (a compositor that has stopped), one that takes the
connection and closes it, one that sends a protocol error, one that is not
there; a bad WAYLAND_SOCKET; no display named at all. Each says what happened
in one line of printable text and ends with status 1, within the stated 5 s
however the compositor holds the connection; SIGTERM and SIGINT end a start
that waits within a second, quietly, with status 0, as on X; a compositor not
there, with DISPLAY set, leaves the show to X."""

import os
import signal
import socket
import struct
import subprocess
import threading
import time
import unittest

import compositors

harness = compositors.harness
ZARVO = harness.binary()
ANSWER_TIME = 5  # seconds a start waits for the compositor
ENDED_WITHIN = 1.0  # seconds from an ending signal to the end, whatever the compositor does


def display_error(object_id, code, message):
    """A wl_display.error event: object 1, opcode 0; an object, a uint and a string."""
    text = message + b"\0"
    text += b"\0" * (-len(text) % 4)
    body = struct.pack("=III", object_id, code, len(message) + 1) + text
    return struct.pack("=II", 1, (8 + len(body)) << 16 | 0) + body


class Fake(compositors.Compositor):
    """A socket named wayland-1 in a runtime folder of its own, as a
    compositor's would be, that behaves as told:
        "full"      listens with a queue of none, one connection of the test's
                    own in it already: a connect waits, as on a compositor
                    that has stopped with its queue full
        "closes"    takes each connection and closes it at once
        "error"     takes each connection, sends a protocol error on wl_display
                    and closes it, as a compositor does
        "registry error, held"  sends one on the client's registry (the
                    first object it makes) and holds the connection open
        "refused"   a socket left behind, nothing listening on it
        "missing"   no socket at all"""

    MESSAGE = b"no such object\n\x1b[2J"

    def __init__(self, behaviour):
        super().__init__()
        self.behaviour = behaviour
        self.socket = "wayland-1"
        self.path = os.path.join(self.runtime, self.socket)
        self._held = []
        self._listener = None
        if behaviour == "missing":
            return
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        listener.bind(self.path)
        os.chown(self.path, self.uid, self.gid)
        if behaviour == "refused":
            listener.close()
            return
        self._listener = listener
        if behaviour == "full":
            listener.listen(0)
            queued = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            queued.connect(self.path)
            self._held.append(queued)
            return
        listener.listen(8)
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                peer, _ = self._listener.accept()
            except OSError:
                return
            if self.behaviour == "error":
                peer.sendall(display_error(1, 1, self.MESSAGE))
            elif self.behaviour == "registry error, held":
                peer.sendall(display_error(2, 3, self.MESSAGE))
            if self.behaviour.endswith("held"):
                self._held.append(peer)
            else:
                peer.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self._listener is not None:
            self._listener.close()
        for held in self._held:
            held.close()
        super().__exit__(*exc)



def launch(c, env=None, pass_fds=()):
    """The program started on compositor c as its user, stdout and stderr piped."""
    full = c.base_env()
    for name, value in (env or {}).items():
        if value is None:
            full.pop(name, None)
        else:
            full[name] = value
    return subprocess.Popen(c.as_user([ZARVO]), env=full, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            pass_fds=pass_fds, start_new_session=True)


def finished(process, deadline):
    """(status, stdout, stderr, seconds) once process ends, None for the status
    if it is still running deadline seconds on (it is then killed)."""
    started = time.monotonic()
    try:
        out, err = process.communicate(timeout=deadline)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        out, err = process.communicate()
        return None, out, err, deadline
    return process.returncode, out, err, time.monotonic() - started


def has_socket(pid):
    """Whether process pid holds a socket yet: the first thing its connection makes."""
    try:
        folder = "/proc/%d/fd" % pid
        return any(os.readlink(os.path.join(folder, fd)).startswith("socket:")
                   for fd in os.listdir(folder))
    except OSError:
        return False


class Connection(unittest.TestCase):
    def assertOneLine(self, status, out, err, expected=1):
        self.assertEqual(status, expected, err)
        self.assertEqual(out, b"")
        self.assertTrue(err.endswith(b"\n"), err)
        line = err[:-1]
        self.assertNotIn(b"\n", line, "more than one line: %r" % err)
        self.assertTrue(all(0x20 <= b < 0x7F for b in line), "not printable: %r" % line)
        self.assertTrue(line.startswith(b"zarvo: cannot open display: "), line)
        return line.decode()

    def test_a_compositor_that_takes_no_connection_is_given_up_in_the_stated_time(self):
        with Fake("full") as c:
            status, out, err, took = finished(launch(c), ANSWER_TIME + 15)
            print("gave up after %.2f s" % took)
            self.assertIsNotNone(status, "still waiting %d s later" % (ANSWER_TIME + 15))
            line = self.assertOneLine(status, out, err)
            self.assertLess(took, ANSWER_TIME + 2)
            self.assertIn('the Wayland compositor at "wayland-1" did not take the connection '
                          'within %d s' % ANSWER_TIME, line)

    def test_an_ending_signal_ends_the_wait_for_the_connection(self):
        for number in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=number.name), Fake("full") as c:
                show = launch(c)
                self.assertTrue(harness.wait_until(lambda: has_socket(show.pid), 10),
                                "no connection begun")
                show.send_signal(number)
                status, out, err, took = finished(show, ANSWER_TIME + 15)
                print("%s: ended after %.0f ms" % (number.name, 1000 * took))
                self.assertEqual(status, 0, "ended %.2f s after %s: %r" % (took, number.name, err))
                self.assertLess(took, ENDED_WITHIN)
                self.assertEqual((out, err), (b"", b""))

    def test_each_failure_says_what_happened(self):
        cases = {
            "closes": "the Wayland compositor at \"wayland-1\" closed the connection",
            "error": "the Wayland compositor at \"wayland-1\" sent a protocol error: wl_display@1, "
                     "code 1: \"no such object\\x0a\\x1b[2J\"",
            "registry error, held": "the Wayland compositor at \"wayland-1\" sent a protocol "
                                    "error: wl_registry@2, code 3: "
                                    "\"no such object\\x0a\\x1b[2J\"",
            "refused": "no Wayland compositor answers at \"wayland-1\" (nothing listens there), "
                       "and DISPLAY is not set",
            "missing": "no Wayland compositor answers at \"wayland-1\" (no such socket), "
                       "and DISPLAY is not set",
        }
        for behaviour, said in cases.items():
            with self.subTest(behaviour), Fake(behaviour) as c:
                status, out, err, took = finished(launch(c), ANSWER_TIME + 15)
                line = self.assertOneLine(status, out, err)
                self.assertEqual(line, "zarvo: cannot open display: " + said)
                # Told as it happens, not once a wait is over.
                self.assertLess(took, ANSWER_TIME)

    def test_a_descriptor_handed_down_is_used_only_when_it_is_a_connection(self):
        with Fake("missing") as c:
            reader, writer = os.pipe()
            listening = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            listening.bind(os.path.join(c.runtime, "listening"))
            listening.listen(1)
            ours, theirs = socket.socketpair()
            ours.close()  # the compositor's end: gone
            fds = {"pipe": reader, "listening": listening.fileno(), "closed": theirs.fileno()}
            unused = max(fds.values()) + 10
            cases = [
                ("x9", "WAYLAND_SOCKET is \"x9\", not a descriptor's number"),
                ("-1", "WAYLAND_SOCKET is \"-1\", not a descriptor's number"),
                ("2", "WAYLAND_SOCKET names descriptor 2, one of the program's standard streams"),
                (str(unused), "WAYLAND_SOCKET names descriptor %d, which is not open" % unused),
                (str(reader), "WAYLAND_SOCKET names descriptor %d, which is not a socket" % reader),
                (str(listening.fileno()), "WAYLAND_SOCKET names descriptor %d, a socket connected "
                 "to nothing" % listening.fileno()),
                # Taken before $WAYLAND_DISPLAY, as libwayland takes it.
                (str(theirs.fileno()), "the Wayland compositor that WAYLAND_SOCKET hands down "
                 "closed the connection"),
            ]
            try:
                for value, said in cases:
                    with self.subTest(WAYLAND_SOCKET=value):
                        show = launch(c, {"WAYLAND_SOCKET": value}, pass_fds=list(fds.values()))
                        status, out, err, _ = finished(show, ANSWER_TIME + 15)
                        line = self.assertOneLine(status, out, err)
                        self.assertEqual(line, "zarvo: cannot open display: " + said)
            finally:
                for fd in (reader, writer):
                    os.close(fd)
                listening.close()
                theirs.close()

    def test_no_display_named_names_both(self):
        with Fake("missing") as c:
            status, out, err, _ = finished(launch(c, {"WAYLAND_DISPLAY": None}), 30)
            line = self.assertOneLine(status, out, err)
            self.assertEqual(line, "zarvo: cannot open display: neither WAYLAND_DISPLAY nor DISPLAY "
                                   "is set")

    def test_with_display_set_only_a_compositor_not_there_leaves_the_show_to_x(self):
        # Where one is there but cannot be used, the X display beside it is
        # likely its own XWayland: that is told, not hidden behind a show.
        for behaviour, on_x in (("missing", True), ("refused", True), ("closes", False)):
            with self.subTest(behaviour), Fake(behaviour) as c, harness.Display(640, 480) as d:
                show = d.start(ZARVO, {"WAYLAND_DISPLAY": c.path, "WAYLAND_SOCKET": None})
                if on_x:
                    d.wait_for_window()
                    d.key("space")
                    self.assertEqual(d.wait_exit(show, 10), 0)
                    self.assertEqual(d.output(show), ("", ""))
                else:
                    self.assertEqual(d.wait_exit(show, ANSWER_TIME + 15), 1)
                    out, err = d.output(show)
                    self.assertEqual(out, "")
                    self.assertRegex(err, r"^zarvo: cannot open display: the Wayland compositor "
                                     r"at .* closed the connection\n$")


class Stopped:
    """Compositor c stopped (SIGSTOP) while it lives; with full, its queue of
    connections filled first by connections of the test's own, as 129
    programs started on a stopped compositor would."""

    def __init__(self, c, full):
        self.c, self.full, self.held = c, full, []

    def __enter__(self):
        os.killpg(self.c.server_pid, signal.SIGSTOP)
        if not self.full:
            return self
        path = os.path.join(self.c.runtime, self.c.socket)
        while len(self.held) < 100000:
            queued = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            queued.setblocking(False)
            try:
                queued.connect(path)
            except BlockingIOError:
                queued.close()
                return self
            self.held.append(queued)
        raise AssertionError("the queue of %s never filled" % path)

    def __exit__(self, *exc):
        os.killpg(self.c.server_pid, signal.SIGCONT)
        for held in self.held:
            held.close()
        return False


class StoppedCompositor(unittest.TestCase):
    def test_a_stopped_compositor_is_given_up_in_the_stated_time_or_left_at_a_signal(self):
        # Whether the connection is taken (into the queue) or not, the start
        # that waits on it is bounded, and ended by a signal meanwhile.
        made = {"sway": lambda: compositors.Sway([(800, 600)]),
                "weston": lambda: compositors.WestonHeadless(800, 600)}
        # The queue left open first: connections queued while it was stopped
        # stay there a while after it goes on.
        waits = {False: "did not answer within %d s" % ANSWER_TIME,
                 True: "did not take the connection within %d s" % ANSWER_TIME}
        for name, make in made.items():
            with self.subTest(name), make() as c:
                for full, said in waits.items():
                    for how in (None, signal.SIGTERM, signal.SIGINT):
                        with self.subTest(queue="full" if full else "open",
                                          end=how.name if how else "none"), Stopped(c, full):
                            self.check(c, said, how)

    def check(self, c, said, how):
        show = launch(c)
        if how is None:
            status, out, err, took = finished(show, ANSWER_TIME + 15)
            print("gave up after %.2f s" % took)
            self.assertIsNotNone(status, "still waiting %d s later" % (ANSWER_TIME + 15))
            self.assertLess(took, ANSWER_TIME + 2)
            self.assertEqual(out, b"")
            self.assertEqual(err.decode(), "zarvo: cannot open display: the Wayland compositor at "
                             "\"%s\" %s\n" % (c.socket, said))
            return
        self.assertTrue(harness.wait_until(lambda: has_socket(show.pid), 10), "no connection begun")
        show.send_signal(how)
        status, out, err, took = finished(show, ANSWER_TIME + 15)
        print("%s: ended after %.0f ms" % (how.name, 1000 * took))
        self.assertEqual(status, 0, "ended %.2f s after %s: %r" % (took, how.name, err))
        self.assertLess(took, ENDED_WITHIN)
        self.assertEqual((out, err), (b"", b""))


if __name__ == "__main__":
    harness.main()
