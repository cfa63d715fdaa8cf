"""Starts that cannot go ahead say so in exactly one line of printable text on
stderr, whatever the display's name holds, whatever Xlib would say by itself,
and however long the X server takes to answer."""

import os
import socket
import subprocess
import tempfile
import time
import unittest

import harness

ZARVO = harness.binary()
ANSWER_TIME = 5  # seconds a start waits for an X server to answer


def run(args, env, deadline=30):
    """(status, stdout, stderr, seconds) of the program run to its end."""
    started = time.monotonic()
    done = subprocess.run(args, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=deadline)
    return done.returncode, done.stdout, done.stderr, time.monotonic() - started


def environment(**values):
    """os.environ without any display or screen-saver setting, plus values (str or bytes)."""
    env = {k.encode(): v.encode() for k, v in os.environ.items()
           if k not in ("DISPLAY", "XSCREENSAVER_WINDOW", "XAUTHORITY")}
    for key, value in values.items():
        env[key.encode()] = value if isinstance(value, bytes) else value.encode()
    return env


class OneLine(unittest.TestCase):
    def assertOneLine(self, status, out, err, expected_status):
        self.assertEqual(status, expected_status, err)
        self.assertEqual(out, b"")
        self.assertTrue(err.endswith(b"\n"), err)
        line = err[:-1]
        self.assertNotIn(b"\n", line, "more than one line: %r" % err)
        self.assertTrue(all(0x20 <= b < 0x7F for b in line), "not printable: %r" % line[:300])
        self.assertTrue(line.startswith(b"zarvo: "), line[:300])
        self.assertLess(len(line), 300, line[:300])

    def test_a_display_name_of_any_bytes(self):
        # Each number one that no X server can take meanwhile.
        with harness.UnusedDisplay() as unused:
            self.check_display_names(unused.number)

    def check_display_names(self, n):
        names = {
            "unset": None,
            "empty": b"",
            "a newline": b":%d\n:%d" % (n, n),
            "escape sequences": b"\x1b[2J\x1b]0;title\x07:%d" % n,
            "bytes from 0x80 up": b"caf\xc3\xa9\x9b\xff:%d" % n,
            "20 kB long": b":" + b"9" * 20000,
            "nothing listening": b":%d.5" % n,
        }
        for name, value in names.items():
            with self.subTest(name):
                env = environment() if value is None else environment(DISPLAY=value)
                self.assertOneLine(*run([ZARVO], env)[:3], 1)

    def test_arguments_of_any_bytes(self):
        for args in ([b"\xff\x9b[2J"], [b"-window-id", b"\xc3\xa9"], [b"a\nb" * 5000]):
            with self.subTest(args=args[-1][:20]):
                self.assertOneLine(*run([ZARVO.encode()] + args, environment())[:3], 2)

    def test_a_refused_authorisation(self):
        # Xlib prints the server's refusal itself, on two lines of its own.
        with tempfile.TemporaryDirectory() as folder:
            cookies = os.path.join(folder, "cookies")
            subprocess.run(["xauth", "-f", cookies, "add", ":0", ".", "0123456789abcdef" * 2],
                           check=True, capture_output=True)
            d = harness.Display(800, 600)
            try:
                d.start_server(["Xvfb", "-screen", "0", "800x600x24", "-nolisten", "tcp",
                                "-auth", cookies] + d.reset_option())
                env = environment(DISPLAY=d.name, XAUTHORITY=os.path.join(folder, "none"))
                status, out, err, _ = run([ZARVO], env)
                self.assertOneLine(status, out, err, 1)
            finally:
                d.__exit__(None, None, None)

    def test_a_server_that_never_answers(self):
        # It accepts the connection and says nothing: the start gives up in time.
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        number = None
        for candidate in range(450, 650):
            try:
                listener.bind(("127.0.0.1", 6000 + candidate))
                number = candidate
                break
            except OSError:
                continue
        self.assertIsNotNone(number, "no free port for a display")
        listener.listen(8)
        try:
            for name in ("127.0.0.1:%d" % number, "localhost:%d.0" % number):
                with self.subTest(name):
                    try:
                        status, out, err, took = run([ZARVO], environment(DISPLAY=name),
                                                     ANSWER_TIME + 15)
                    except subprocess.TimeoutExpired:
                        self.fail("still waiting %d s later" % (ANSWER_TIME + 15))
                    print("%s: gave up after %.2f s" % (name, took))
                    self.assertOneLine(status, out, err, 1)
                    self.assertIn(b"%d s" % ANSWER_TIME, err)
        finally:
            listener.close()


if __name__ == "__main__":
    harness.main()
