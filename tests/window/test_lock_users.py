"""The single-copy lock against another local user: nothing that user makes
beforehand switches it off, and a lock that user holds is refused in one line
rather than gone without. Needs root, to make that user: skipped
otherwise."""

import os
import pwd
import subprocess
import sys
import time
import unittest

import harness

ZARVO = harness.binary()
OTHER = "zarvo-lock-test"
REFUSED = 3  # the exit status when the lock cannot be taken safely

SQUATTER = r"""
import socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(b"\0" + sys.argv[1].encode())
if sys.argv[2] == "listen":
    s.listen(8)
print("ready", flush=True)
time.sleep(120)
"""


def as_other(args, **options):
    """Starts args as the other user."""
    entry = pwd.getpwnam(OTHER)
    return subprocess.Popen(["setpriv", "--reuid", str(entry.pw_uid), "--regid", str(entry.pw_gid),
                             "--clear-groups"] + args, **options)


class AnotherUser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.made = False
        if os.geteuid() != 0:
            raise unittest.SkipTest("making a second user needs root")
        try:
            pwd.getpwnam(OTHER)
        except KeyError:
            subprocess.run(["useradd", "--system", "--no-create-home", "--shell",
                            "/usr/sbin/nologin", OTHER], check=True, capture_output=True)
            cls.made = True

    @classmethod
    def tearDownClass(cls):
        if cls.made:
            subprocess.run(["userdel", OTHER], capture_output=True)

    def test_what_the_other_user_makes_in_tmp_does_not_switch_the_lock_off(self):
        # Without a usable $XDG_RUNTIME_DIR the lock once lived in /tmp/zarvo-UID.
        place = "/tmp/zarvo-%d" % os.getuid()
        makers = {
            "a folder": ["mkdir", "-m", "0777", place],
            "a link": ["ln", "-s", "/nonexistent", place],
            "a file": ["touch", place],
        }
        for name, maker in makers.items():
            with self.subTest(name), harness.Display(800, 600) as d:
                subprocess.run(["rm", "-rf", place], check=True)
                self.assertEqual(as_other(maker).wait(10), 0)
                try:
                    env = {"XDG_RUNTIME_DIR": ""}
                    show = d.start(ZARVO, env)
                    window = d.wait_for_window()
                    second = d.start(ZARVO, env)
                    self.assertEqual(d.wait_exit(second, 5), 0, "a second copy ran")
                    self.assertEqual(d.output(second), ("", ""))
                    self.assertEqual(d.windows(), [window])
                    d.key("space")
                    self.assertEqual(d.wait_exit(show, 5), 0)
                finally:
                    subprocess.run(["rm", "-rf", place], check=True)

    def test_a_lock_the_other_user_holds_is_refused_in_one_line(self):
        for way in ("listen", "bind only"):
            with self.subTest(way), harness.Display(800, 600) as d:
                name = "zarvo-%d-%s" % (os.getuid(), d.name)
                squatter = as_other([sys.executable, "-c", SQUATTER, name, way],
                                    stdout=subprocess.PIPE)
                try:
                    self.assertEqual(squatter.stdout.readline(), b"ready\n")
                    started = time.monotonic()
                    show = d.start(ZARVO)
                    status = d.wait_exit(show, 10)
                    print("%s: refused after %.2f s" % (way, time.monotonic() - started))
                    self.assertEqual(status, REFUSED)
                    out, err = d.output(show)
                    self.assertEqual(out, "")
                    self.assertEqual(len(err.splitlines()), 1, err)
                    self.assertTrue(err.startswith("zarvo: ") and err.endswith("\n"), err)
                    self.assertIn("lock", err)
                    self.assertEqual(d.windows(), [], "the show started")
                finally:
                    squatter.kill()
                    squatter.wait()


if __name__ == "__main__":
    harness.main()
