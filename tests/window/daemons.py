"""Screen-saver daemons and session buses around the program, for the
real-window tests that run it the way a desktop does.

    daemons.require("xscreensaver")               # else unittest.SkipTest
    with harness.Display(800, 600) as d, daemons.Sandbox(d, ZARVO, sound=True) as box:
        daemon = d.start(box.as_user(["xscreensaver", "-no-splash"]), box.env)
        box.program                               # the copy of the program to run
        box.running()                             # pids of that copy still running
        box.marked()                              # pids of every live process started with box.env
    with daemons.SessionBus(d, box) as bus:       # a private dbus-daemon, watched
        bus.env                                   # DBUS_SESSION_BUS_ADDRESS for it
        bus.calls("Inhibit")                      # [(member, [arguments])] seen so far

The display is kept (harness.Display.keep) as a session keeps its server.
XScreenSaver runs no display mode for root, so when the tests run as root
(as CI does), the daemons and the program run as "nobody" (through setpriv);
the sandbox's folders belong to that user. Every process started with the
sandbox's environment carries a mark in it, and so do the processes those
start (a bus launched for the display, say), which is how the ones that
outlive the show are found; the sandbox ends those it finds at the end.
Sound goes to ALSA's null device, which takes samples at a sound card's
pace, through a ~/.asoundrc in the sandbox's home.
"""

import os
import pwd
import shutil
import struct
import subprocess
import tempfile
import time
import unittest
import uuid

import harness
import wavfile

_MARK = "ZARVO_TEST_MARK"


def require(*programs):
    """Skips the test (or class, from setUpClass) when any of programs is missing."""
    missing = [p for p in programs if shutil.which(p) is None]
    if missing:
        raise unittest.SkipTest("not installed: %s" % " ".join(missing))


def _user():
    """(uid, gid, argv prefix) of the user the daemons run as."""
    if os.geteuid() != 0:
        return os.getuid(), os.getgid(), []
    try:
        nobody = pwd.getpwnam("nobody")
    except KeyError:
        raise unittest.SkipTest("running as root, and there is no user nobody to run the daemons as")
    require("setpriv")
    uid, gid = nobody.pw_uid, nobody.pw_gid
    return uid, gid, ["setpriv", "--reuid=%d" % uid, "--regid=%d" % gid, "--clear-groups", "--"]


def loop_wav(seconds=3, rate=44100):
    """A stereo 16-bit WAV of a tone, for a show with sound."""
    frames = seconds * rate
    samples = struct.pack("<%dh" % (2 * frames),
                          *[(3000 if (i // 100) % 2 else -3000) for i in range(2 * frames)])
    return wavfile.wav(1, 2, rate, 16, 4, samples)


def state(pid):
    """The process's state letter, or None once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None


def alive(pid):
    return state(pid) not in (None, "Z", "X")


def wait_gone(pid, deadline):
    """Seconds until pid exits (polled every half millisecond), or None past deadline."""
    start = time.monotonic()
    while alive(pid):
        if time.monotonic() - start > deadline:
            return None
        time.sleep(0.0005)
    return time.monotonic() - start


def describe(pids):
    out = []
    for pid in pids:
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                out.append("%d: %s" % (pid, f.read().replace(b"\0", b" ").decode(errors="replace")))
        except OSError:
            pass
    return out


class Sandbox:
    """A folder of the test's own: a home, a private runtime folder and a copy
    of the program (with zarvo.wav beside it when sound is asked for), all the
    daemons' user's unless own_user is False."""

    def __init__(self, display, binary, sound=False, own_user=True):
        self.display = display
        # The daemons run in a session, whose other clients keep its server
        # from resetting: one that went when a daemon's helpers came and went
        # would take their root-window properties with it.
        display.keep()
        # own_user=False: everything runs as the test's user, which may be root.
        self.uid, self.gid, self._prefix = _user() if own_user else (os.getuid(), os.getgid(), [])
        self.top = tempfile.mkdtemp(prefix="zarvo-daemon-")
        os.chmod(self.top, 0o755)
        self.home = os.path.join(self.top, "home")
        self.runtime = os.path.join(self.top, "runtime")
        os.mkdir(self.home, 0o755)
        os.mkdir(self.runtime, 0o700)
        self.program = os.path.join(self.top, "zarvo")
        harness.copy_program(binary, self.program)
        if sound:
            with open(os.path.join(self.top, "zarvo.wav"), "wb") as f:
                f.write(loop_wav())
        self.write(".asoundrc", "pcm.!default { type null }\nctl.!default { type hw card 0 }\n")
        self.mark = uuid.uuid4().hex
        self.env = {"HOME": self.home, "XDG_RUNTIME_DIR": self.runtime, _MARK: self.mark,
                    "SDL_AUDIODRIVER": "alsa", "DBUS_SESSION_BUS_ADDRESS": None,
                    "NO_AT_BRIDGE": "1"}
        self._chown()

    def write(self, relative, text, executable=False):
        """Writes text to a file under the home, making its folders; its path.
        An executable one is written as harness.write_executable writes."""
        path = os.path.join(self.home, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if executable:
            harness.write_executable(path, text)
        else:
            with open(path, "w") as f:
                f.write(text)
        self._chown()
        return path

    def _chown(self):
        if os.geteuid() != 0:
            return
        for folder, dirs, files in os.walk(self.top):
            for name in [folder] + [os.path.join(folder, n) for n in dirs + files]:
                os.lchown(name, self.uid, self.gid)

    def as_user(self, argv):
        """argv run as the daemons' user."""
        return self._prefix + list(argv)

    def run(self, argv, env=None, timeout=30):
        """Runs argv as the daemons' user on the display, with the sandbox's
        environment; the finished process."""
        return subprocess.run(self.as_user(argv), env=self.display.env(dict(self.env, **(env or {}))),
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)

    def running(self):
        """Pids of live processes running the sandbox's copy of the program."""
        found = []
        for name in os.listdir("/proc"):
            if name.isdigit():
                try:
                    if os.readlink("/proc/%s/exe" % name) == self.program and alive(int(name)):
                        found.append(int(name))
                except OSError:
                    pass
        return sorted(found)

    def marked(self):
        """Pids of live processes whose environment carries the sandbox's mark."""
        token = ("%s=%s" % (_MARK, self.mark)).encode()
        found = []
        for name in os.listdir("/proc"):
            if name.isdigit() and int(name) != os.getpid():
                try:
                    with open("/proc/%s/environ" % name, "rb") as f:
                        if token in f.read().split(b"\0") and alive(int(name)):
                            found.append(int(name))
                except OSError:
                    pass
        return sorted(found)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        for pid in self.marked():
            try:
                os.kill(pid, 9)
            except OSError:
                pass
        shutil.rmtree(self.top, ignore_errors=True)
        return False


class SessionBus:
    """A private session bus (dbus-daemon) run as the sandbox's user, with
    dbus-monitor recording every message to or from org.freedesktop.ScreenSaver."""

    def __init__(self, display, sandbox, path=None):
        self.display, self.sandbox = display, sandbox
        self.path = path  # a socket path to listen on, else one the daemon picks
        self._daemon = self._monitor = None
        self._log = None

    def __enter__(self):
        require("dbus-daemon", "dbus-monitor")
        argv = ["dbus-daemon", "--session", "--nofork", "--print-address=1"]
        if self.path:
            argv.append("--address=unix:path=%s" % self.path)
        env = self.display.env(dict(self.sandbox.env, **{"ZARVO_TEST_MARK": None}))
        self._daemon = subprocess.Popen(self.sandbox.as_user(argv), env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, text=True)
        address = self._daemon.stdout.readline().strip()
        if not address:
            raise RuntimeError("dbus-daemon did not start")
        self.env = {"DBUS_SESSION_BUS_ADDRESS": address}
        self._log = tempfile.TemporaryFile()
        self._monitor = subprocess.Popen(
            self.sandbox.as_user(["dbus-monitor", "--session",
                                  "destination='org.freedesktop.ScreenSaver'",
                                  "interface='org.freedesktop.ScreenSaver'"]),
            env=dict(env, **self.env), stdout=self._log, stderr=subprocess.DEVNULL,
            stdin=subprocess.DEVNULL)
        # It has become a monitor once the bus took back the name it was given.
        if not harness.wait_until(lambda: b"NameLost" in self._text().encode(), 10):
            self.__exit__(None, None, None)
            raise RuntimeError("dbus-monitor did not start")
        return self

    def _text(self):
        self._log.seek(0)
        return self._log.read().decode(errors="replace")

    def calls(self, member=None):
        """[(member, [string and number arguments])] of the method calls seen, in order."""
        found = []
        for message in self._text().split("\nmethod call ")[1:]:
            head, _, rest = message.partition("\n")
            name = head.split("member=")[-1].split()[0] if "member=" in head else ""
            arguments = []
            for line in rest.splitlines():
                line = line.strip()
                if not line or not line.split()[0] in ("string", "uint32", "int32", "boolean"):
                    break
                kind, _, value = line.partition(" ")
                arguments.append(value[1:-1] if kind == "string" else value)
            if member is None or name == member:
                found.append((name, arguments))
        return found

    def __exit__(self, *exc):
        for process in (self._monitor, self._daemon):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if self._daemon is not None:
            self._daemon.stdout.close()
        if self._log is not None:
            self._log.close()
        return False
