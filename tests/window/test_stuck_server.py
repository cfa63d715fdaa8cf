"""The program on an X server that stops answering: one that answers the
first connection and never the next, one that another client has grabbed,
one that has been stopped. A start that cannot finish says so in one line
and ends with status 1 within the stated 5 s; SIGTERM and SIGINT end the
standalone show within a second whatever the server does, and a display mode
still dies of SIGTERM at once."""

import ctypes
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import unittest

import harness
import picture

ZARVO = harness.binary()
ANSWER_TIME = 5  # seconds a start waits for an X server to answer
ENDED_WITHIN = 1.0  # seconds from an ending signal to the end, whatever the server does

_xlib = ctypes.CDLL("libX11.so.6")
_xlib.XOpenDisplay.restype = ctypes.c_void_p
_xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
for _name in ("XGrabServer", "XUngrabServer", "XCloseDisplay"):
    getattr(_xlib, _name).argtypes = [ctypes.c_void_p]
_xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]


class Grab:
    """The server grabbed by a client of the test's own while it lives: the
    server answers that client alone."""

    def __init__(self, name):
        self.display = _xlib.XOpenDisplay(name.encode())
        if not self.display:
            raise RuntimeError("cannot open %s" % name)

    def __enter__(self):
        _xlib.XGrabServer(self.display)
        _xlib.XSync(self.display, 0)
        return self

    def __exit__(self, *exc):
        _xlib.XUngrabServer(self.display)
        _xlib.XSync(self.display, 0)
        _xlib.XCloseDisplay(self.display)
        return False


class Stopped:
    """The X server stopped (SIGSTOP) while it lives, going on afterwards."""

    def __init__(self, d):
        self.pid = d.server_pid

    def __enter__(self):
        os.kill(self.pid, signal.SIGSTOP)
        return self

    def __exit__(self, *exc):
        os.kill(self.pid, signal.SIGCONT)
        return False


class FirstConnectionOnly:
    """A display on TCP that passes the first connection on to d's server and
    takes every later one without a word, as a server that stopped answering
    between two connections would."""

    def __init__(self, d):
        self.socket_path = "/tmp/.X11-unix/X" + d.name.lstrip(":")
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.number = None
        for candidate in range(650, 900):
            try:
                self.listener.bind(("127.0.0.1", 6000 + candidate))
                self.number = candidate
                break
            except OSError:
                continue
        if self.number is None:
            raise unittest.SkipTest("no free port for a display")
        self.listener.listen(8)
        self.held = []
        self.name = "127.0.0.1:%d" % self.number
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        first = True
        while True:
            try:
                peer, _ = self.listener.accept()
            except OSError:
                return
            if not first:
                self.held.append(peer)  # open, and never read
                continue
            first = False
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.connect(self.socket_path)
            for source, sink in ((peer, server), (server, peer)):
                threading.Thread(target=self._pass, args=(source, sink), daemon=True).start()

    @staticmethod
    def _pass(source, sink):
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                sink.sendall(data)
        except OSError:
            pass
        for s in (source, sink):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def close(self):
        self.listener.close()
        for peer in self.held:
            peer.close()


def segments_made_by(pid):
    """The System V shared-memory segments that process pid made and that
    still exist (the ids)."""
    with open("/proc/sysvipc/shm") as f:
        rows = [line.split() for line in f.readlines()[1:]]
    return [row[1] for row in rows if row[4] == str(pid)]


def ended_within(process, seconds):
    """The exit status and how long it took, or (None, seconds) if still running."""
    started = time.monotonic()
    try:
        status = process.wait(seconds)
    except harness.subprocess.TimeoutExpired:
        return None, seconds
    return status, time.monotonic() - started


class StuckServer(unittest.TestCase):
    def assertOneLine(self, err):
        self.assertTrue(err.endswith("\n") and "\n" not in err[:-1], repr(err))
        self.assertTrue(err.startswith("zarvo: "), repr(err))

    def test_a_server_that_answers_only_the_first_connection(self):
        ends = {"nothing": None, "SIGTERM": signal.SIGTERM, "SIGINT": signal.SIGINT}
        with harness.Display(800, 600) as d:
            for how, number in ends.items():
                with self.subTest(end=how):
                    relay = FirstConnectionOnly(d)
                    try:
                        show = d.start(ZARVO, {"DISPLAY": relay.name})
                        if number is None:
                            status, took = ended_within(show, ANSWER_TIME + 10)
                            print("gave up after %.2f s" % took)
                            self.assertEqual(status, 1, "still waiting %.0f s later" % took)
                            self.assertLess(took, ANSWER_TIME + 2)
                            _, err = d.output(show)
                            self.assertOneLine(err)
                            self.assertIn("did not answer within %d s" % ANSWER_TIME, err)
                        else:
                            # In the wait for the second connection: the
                            # relay holds it unanswered.
                            self.assertTrue(harness.wait_until(lambda: relay.held, ANSWER_TIME),
                                            "no second connection came")
                            show.send_signal(number)
                            status, took = ended_within(show, ANSWER_TIME + 10)
                            print("%s: ended after %.0f ms" % (how, 1000 * took))
                            self.assertEqual(status, 0, "ended %.2f s after %s" % (took, how))
                            self.assertLess(took, ENDED_WITHIN)
                            self.assertEqual(d.output(show), ("", ""))
                    finally:
                        relay.close()

    def test_an_ending_signal_ends_the_show_while_the_server_does_not_answer(self):
        def run(d, server, how):
            show = d.start(ZARVO)
            d.wait_for_window()
            self.assertIsNotNone(d.wait_for_screen(
                lambda s: picture.pixel(s, 20, 300) == picture.band_colour(300, 600), 10),
                "no backdrop")
            d.move(5, 5)
            with (Grab(d.name) if server == "grabbed" else Stopped(d)):
                show.send_signal(how)
                status, took = ended_within(show, 15)
                print("%s server, %s: ended after %.0f ms"
                      % (server, signal.Signals(how).name, 1000 * took))
            self.assertEqual(status, 0, "still running %.1f s after the signal" % took)
            self.assertLess(took, ENDED_WITHIN)
            self.assertEqual(d.output(show), ("", ""))

        cases = [dict(server=s, how=n) for s in ("grabbed", "stopped")
                 for n in (signal.SIGTERM, signal.SIGINT)]
        harness.side_by_side(self, cases, run)

    def test_a_display_mode_still_dies_of_sigterm_at_once(self):
        # SIGINT as well: a display mode dies of SIGTERM whatever ends it.
        def run(d, server, how):
            show = d.start([ZARVO, "-root"])
            self.assertIsNotNone(d.wait_for_screen(
                lambda s: picture.pixel(s, 20, 300) == picture.band_colour(300, 600), 10),
                "no backdrop")
            with (Grab(d.name) if server == "grabbed" else Stopped(d)):
                show.send_signal(how)
                status, took = ended_within(show, 15)
                print("display mode, %s server, %s: ended after %.0f ms"
                      % (server, signal.Signals(how).name, 1000 * took))
            self.assertEqual(status, -signal.SIGTERM)
            self.assertLess(took, ENDED_WITHIN)

        cases = [dict(server=s, how=n) for s in ("grabbed", "stopped")
                 for n in (signal.SIGTERM, signal.SIGINT)]
        harness.side_by_side(self, cases, run)


    def test_no_shared_memory_outlives_an_end_right_after_it_is_made(self):
        # The ending signal comes the moment the program has attached its
        # shared screen: a display mode dies of it, and the standalone show,
        # its server stopped at that moment, is ended by its own watchdog.
        with tempfile.TemporaryDirectory() as folder:
            library = harness.preload_library("end_at_shmat", folder)
            for mode, args, status in (("display mode", ["-root"], -signal.SIGTERM),
                                       ("standalone", [], 0)):
                with self.subTest(mode), harness.Display(800, 600) as d:
                    env = {"LD_PRELOAD": library, "ZARVO_TEST_SIGNAL": str(int(signal.SIGTERM))}
                    if not args:
                        env["ZARVO_TEST_STOP_PID"] = str(d.server_pid)
                    show = d.start([ZARVO] + args, env)
                    try:
                        ended, took = ended_within(show, 15)
                    finally:
                        os.kill(d.server_pid, signal.SIGCONT)
                    print("%s: ended after %.2f s, status %s" % (mode, took, ended))
                    self.assertEqual(ended, status)
                    # Marked for removal, a segment goes once the server too
                    # has let go of it, as it takes in the client's end: one
                    # never marked stays for good.
                    self.assertTrue(harness.wait_until(lambda: not segments_made_by(show.pid),
                                                       harness.ENDS),
                                    "a segment was left: %s" % segments_made_by(show.pid))


if __name__ == "__main__":
    harness.main()
