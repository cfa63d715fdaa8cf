"""The single-copy lock and the display modes' sound against another local
user: nothing that user binds, makes or holds keeps a show of this user's from
starting, nor a second copy from ending at once, nor the display modes from
playing. Needs root, to act as that user: skipped otherwise.

The other user is a user id that no account has, picked for this run: it
needs no account, and no other run uses it. What it makes in /tmp it makes
in a /tmp of the test's own (a mount namespace of its own), where no other
test is disturbed by it and none disturbs it."""

import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

import daemons
import harness
import xwindows

ZARVO = harness.binary()
REFUSED = 3  # the exit status when the lock can be had neither way

# What the other user does before a show of ours starts: binds the abstract
# socket names given (those the locks once had, anyone could bind them) and
# listens on them or not; in a folder all may write in, makes the lock folder
# and every lock file it names, open to all, and holds each of them locked.
SQUATTER = r"""
import fcntl, os, socket, sys, time
names, listen, shared, files = sys.argv[1].split(","), sys.argv[2] == "listen", sys.argv[3], sys.argv[4:]
held = []
for name in names:
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.bind(b"\0" + name.encode())
    if listen:
        s.listen(8)
    held.append(s)
if shared:
    folder = os.path.join(shared, "zarvo")
    os.makedirs(folder, exist_ok=True)
    os.chmod(folder, 0o777)
    for name in files:
        fd = os.open(os.path.join(folder, name), os.O_RDWR | os.O_CREAT, 0o666)
        os.fchmod(fd, 0o666)
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        held.append(fd)
print("ready", flush=True)
time.sleep(120)
"""


def unused_uid(taken=()):
    """A user id that no account has and that is not this process's, nor taken."""
    for uid in range(61000 + os.getpid() % 3000, 65000):
        try:
            pwd.getpwuid(uid)
        except KeyError:
            if uid != os.getuid() and uid not in taken:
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


def as_user(uid, args):
    return ["setpriv", "--reuid", str(uid), "--regid", str(uid), "--clear-groups"] + list(args)


def other(args):
    """args run as the other user."""
    return as_user(OTHER, args)


OTHER = None


class ShowUser:
    """A user of the shows, with no account either: no runtime folder that a
    login made nor a home in the user database, so the lock folder is found
    through the environment: a home of its own, and a runtime folder all may
    write in (shared), which has to be passed over."""

    def __enter__(self):
        self.uid = unused_uid((OTHER,))
        self.top = tempfile.mkdtemp(prefix="zarvo-users-")
        os.chmod(self.top, 0o755)
        self.home = os.path.join(self.top, "home")
        self.shared = os.path.join(self.top, "shared")
        os.mkdir(self.home, 0o700)
        os.chown(self.home, self.uid, self.uid)
        os.mkdir(self.shared)
        os.chmod(self.shared, 0o1777)
        self.program = os.path.join(self.top, "zarvo")
        harness.copy_program(ZARVO, self.program)
        self.env = {"HOME": self.home, "XDG_RUNTIME_DIR": self.shared,
                    "XDG_CONFIG_HOME": os.path.join(self.home, "config")}
        return self

    def run(self, args):
        return as_user(self.uid, args)

    def __exit__(self, *exc):
        shutil.rmtree(self.top, ignore_errors=True)
        return False


class Squatter:
    """The other user's SQUATTER, held until the end of the block."""

    def __init__(self, names, listen, shared="", files=()):
        self._args = [",".join(names), "listen" if listen else "bind", shared] + list(files)

    def __enter__(self):
        self._process = subprocess.Popen(other([sys.executable, "-c", SQUATTER] + self._args),
                                         stdout=subprocess.PIPE)
        if self._process.stdout.readline() != b"ready\n":
            self.__exit__(None, None, None)
            raise AssertionError("the other user could not do its part")
        return self

    def __exit__(self, *exc):
        self._process.kill()
        self._process.wait()
        self._process.stdout.close()
        return False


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

    def test_what_the_other_user_binds_makes_or_holds_keeps_no_show_from_starting(self):
        for listen in (True, False):
            with self.subTest(listen=listen), harness.Display(800, 600) as d, ShowUser() as me:
                names = ["zarvo-%d-%s" % (me.uid, d.name), "zarvo-sound-%d-%s" % (me.uid, d.name)]
                files = ["show-" + d.name, "sound-" + d.name]
                with Squatter(names, listen, me.shared, files):
                    show = d.start(me.run([me.program]), me.env)
                    window = d.wait_for_window()
                    second = d.start(me.run([me.program]), me.env)
                    self.assertEqual(d.wait_exit(second, harness.ENDS), 0, "a second copy ran")
                    self.assertEqual(d.output(second), ("", ""))
                    self.assertEqual(d.windows(), [window])
                    d.key("space")
                    self.assertEqual(d.wait_exit(show, harness.ENDS), 0)
                    self.assertEqual(d.output(show), ("", ""))
                # Nothing of this user's was made where the other user could reach it.
                self.assertEqual(sorted(os.listdir(me.shared)), ["zarvo"])
                self.assertEqual({os.stat(os.path.join(me.shared, "zarvo", f)).st_uid
                                  for f in os.listdir(os.path.join(me.shared, "zarvo"))}, {OTHER})

    def test_with_no_folder_of_its_own_the_show_says_so_in_one_line(self):
        # Its home and runtime folder both one that all may write in: the
        # lock is nowhere to be kept safely, and the show does not start.
        with harness.Display(800, 600) as d, ShowUser() as me:
            show = d.start(me.run([me.program]), dict(me.env, HOME=me.shared))
            self.assertEqual(d.wait_exit(show, harness.ENDS), REFUSED)
            out, err = d.output(show)
            self.assertEqual(out, "")
            self.assertEqual(len(err.splitlines()), 1, err)
            self.assertTrue(err.startswith("zarvo: ") and err.endswith("\n"), err)
            self.assertIn("lock", err)
            self.assertIn(me.shared, err)
            self.assertEqual(d.windows(), [], "the show started")
            self.assertEqual(os.listdir(me.shared), [], "made where others may write")

    def test_what_the_other_user_binds_or_holds_keeps_no_display_mode_silent(self):
        with harness.Display(800, 600) as d, xwindows.Client(d.name) as x, \
                daemons.Sandbox(d, ZARVO, sound=True, own_user=False) as box, \
                Squatter(["zarvo-sound-%d-%s" % (os.getuid(), d.name)], True):
            window = x.create(0, 0, 800, 600)
            out = os.path.join(box.top, "sound.raw")
            show = d.start([box.program, "-window-id", hex(window)],
                           dict(box.env, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=out,
                                SDL_DISKAUDIODELAY="10"))
            # A pass of the three-second loop.
            played = harness.wait_until(
                lambda: os.path.exists(out) and os.path.getsize(out) > 1 << 19, 30)
            self.assertTrue(played, "the display mode stayed silent")
            d.signal(show)
            self.assertEqual(d.wait_exit(show, harness.ENDS), -signal.SIGTERM)
            self.assertEqual(d.output(show), ("", ""))


if __name__ == "__main__":
    harness.main()
