"""--help and --version of the real program: text on stdout and status 0, with
or without a display, and no window opened for them."""

import os
import re
import subprocess
import unittest

import harness

ZARVO = harness.binary()


def run(args, env):
    return subprocess.run([ZARVO] + args, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=30)


class Informs(unittest.TestCase):
    def test_help_and_version_need_no_display(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "XSCREENSAVER_WINDOW")}
        for args in (["--help"], ["-help"], ["-h"], ["--version"], ["-version"],
                     ["-root", "--version"], ["-mono", "-help"]):
            with self.subTest(args=args):
                done = run(args, env)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stderr, b"")
                self.assertTrue(done.stdout.endswith(b"\n"))
        self.assertRegex(run(["--version"], env).stdout.decode(), r"^zarvo \d+\.\d+\.\d+\n$")
        help_text = run(["--help"], env).stdout.decode()
        self.assertTrue(help_text.startswith("usage: zarvo "), help_text)

    def test_on_a_display_they_open_no_window_and_leave_the_single_copy_free(self):
        with harness.Display(320, 240) as d:
            for args in (["--help"], ["--version"]):
                with self.subTest(args=args):
                    done = run(args, d.env())
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertEqual(d.windows(), [])
            # A show started afterwards is the first copy, not a second one that ends at once.
            show = d.start(ZARVO)
            d.wait_for_window()
            d.key("space")
            self.assertEqual(d.wait_exit(show, 5), 0)

    def test_anything_else_unknown_is_still_one_line_and_status_2(self):
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        for args in (["--helpme"], ["-delay", "5"], ["--bogus", "--help"]):
            with self.subTest(args=args):
                done = run(args, env)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stdout, b"")
                lines = done.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(re.match(r'zarvo: unknown argument "', lines[0]), lines[0])


if __name__ == "__main__":
    harness.main()
