"""The single-copy lock against another local user: nothing that user makes
beforehand switches it off, and a lock that user holds is refused in one line
rather than gone without. Needs root, to act as that user: skipped otherwise.

The other user is a user id that no account has, picked for this run: it
needs no account, and no other run uses it. What it makes in /tmp it makes
in a /tmp of the test's own (a mount namespace of its own), where no other
test is disturbed by it and none disturbs it."""

import os
import pwd
import subprocess
import sys
import tempfile
import time
import unittest

import harness

ZARVO = harness.binary()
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


def unused_uid():
    """A user id that no account has and that is not this process's."""
    for uid in range(61000 + os.getpid() % 3000, 65000):
        try:
            pwd.getpwuid(uid)
        except KeyError:
            if uid != os.getuid():
                return uid
    raise unittest.SkipTest("no free user id")


class PrivateTmp:
    """A mount namespace, held open by a process that sleeps in it, whose /tmp
    is a folder of the test's own with the X servers' sockets bound into it.
    Programs join it through enter(argv)."""

    def __enter__(self):
        self.folder = tempfile.mkdtemp(prefix="zarvo-tmp-")
        os.chmod(self.folder, 0o1777)
        os.mkdir(os.path.join(self.folder, ".X11-unix"))
        script = ('mount --bind /tmp/.X11-unix "$1/.X11-unix" && mount --rbind "$1" /tmp && '
                  'echo ready && exec sleep infinity')
        self._holder = subprocess.Popen(["unshare", "--mount", "--propagation", "private",
                                         "sh", "-c", script, "sh", self.folder],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
        if self._holder.stdout.readline() != b"ready\n":
            self.__exit__(None, None, None)
            raise RuntimeError("no mount namespace of the test's own")
        return self

    def enter(self, argv):
        return ["nsenter", "--mount=/proc/%d/ns/mnt" % self._holder.pid, "--"] + list(argv)

    def copy(self, program):
        """A copy of program in this /tmp, for a program that lives in the
        other one (a build folder under /tmp); its path as seen in here."""
        name = os.path.basename(program)
        harness.copy_program(program, os.path.join(self.folder, name))
        return "/tmp/" + name

    def __exit__(self, *exc):
        self._holder.kill()
        self._holder.wait()
        self._holder.stdout.close()
        subprocess.run(["rm", "-rf", self.folder])
        return False


def other(args):
    """args run as the other user."""
    return ["setpriv", "--reuid", str(OTHER), "--regid", str(OTHER), "--clear-groups"] + args


OTHER = None


class AnotherUser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        global OTHER
        if os.geteuid() != 0:
            raise unittest.SkipTest("acting as a second user needs root")
        OTHER = unused_uid()

    def test_what_the_other_user_makes_in_tmp_does_not_switch_the_lock_off(self):
        # Without a usable $XDG_RUNTIME_DIR the lock once lived in /tmp/zarvo-UID.
        place = "/tmp/zarvo-%d" % os.getuid()
        makers = {
            "a folder": ["mkdir", "-m", "0777", place],
            "a link": ["ln", "-s", "/nonexistent", place],
            "a file": ["touch", place],
        }
        for name, maker in makers.items():
            with self.subTest(name), harness.Display(800, 600) as d, PrivateTmp() as tmp:
                self.assertEqual(subprocess.run(tmp.enter(other(maker)), timeout=30).returncode, 0)
                self.assertTrue(os.path.lexists(os.path.join(tmp.folder, os.path.basename(place))))
                env = {"XDG_RUNTIME_DIR": ""}
                program = tmp.copy(ZARVO)
                show = d.start(tmp.enter([program]), env)
                window = d.wait_for_window()
                second = d.start(tmp.enter([program]), env)
                self.assertEqual(d.wait_exit(second, harness.ENDS), 0, "a second copy ran")
                self.assertEqual(d.output(second), ("", ""))
                self.assertEqual(d.windows(), [window])
                d.key("space")
                self.assertEqual(d.wait_exit(show, harness.ENDS), 0)

    def test_a_lock_the_other_user_holds_is_refused_in_one_line(self):
        for way in ("listen", "bind only"):
            with self.subTest(way), harness.Display(800, 600) as d:
                name = "zarvo-%d-%s" % (os.getuid(), d.name)
                squatter = subprocess.Popen(other([sys.executable, "-c", SQUATTER, name, way]),
                                            stdout=subprocess.PIPE)
                try:
                    self.assertEqual(squatter.stdout.readline(), b"ready\n")
                    started = time.monotonic()
                    show = d.start(ZARVO)
                    status = d.wait_exit(show, harness.ENDS)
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
