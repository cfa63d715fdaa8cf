"""The Debian package as a user gets it: built from debian/ by scripts/package, built
again in a copy of this machine that keeps nothing but what is essential,
build-essential and debian/control's Build-Depends (so they are complete), the two
the same bytes, passed by lintian and by appstreamcli, installed with
`apt install ./zarvo_VERSION_ARCH.deb` into a copy of this machine, listed in its
AppStream pool, run from there, started by XScreenSaver, the MATE screensaver and
xsecurelock set up as the README says, purged, and nothing of it left behind.
Without root or unshare, the second build is another scripts/package in another
folder, and the install is skipped (status 77).

The copy is an overlay whose lower layer is / and whose upper layer lives in
memory, mounted in a mount namespace of the test's own and entered with chroot,
so the machine itself is never changed; a network namespace of its own keeps its
X server apart and shows that apt needs no download. What the package leaves or
takes away is read from the upper layer, which holds only what the copy changed:
the machine's own doings meanwhile are no part of it.

Usage: package_test.py SOURCE_DIR BUILD_DIR HARNESS_DIR"""

import configparser
import fcntl
import filecmp
import glob
import gzip
import os
import random
import re
import shlex
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time
import unittest

SKIPPED = 77
TITLE_GOLD = (255, 200, 0)
# The AppStream id that software centres know the program by.
COMPONENT = "example.c_seed_f1be929b.zarvo"

# The sound module, in the program's private folder under the architecture's libraries.
MODULE = "/usr/lib/%s/zarvo/zarvo-sound.so" % subprocess.run(
    ["dpkg-architecture", "-qDEB_HOST_MULTIARCH"], capture_output=True, text=True,
    check=True).stdout.strip()
# Everything the package lays down, as dpkg lists it.
EXPECTED = {
    "/usr/bin/zarvo",
    MODULE,
    "/usr/libexec/xscreensaver/zarvo",
    "/usr/share/applications/screensavers/zarvo.desktop",
    "/usr/share/applications/zarvo.desktop",
    "/usr/share/doc/zarvo/changelog.gz",
    "/usr/share/doc/zarvo/copyright",
    "/usr/share/icons/hicolor/scalable/apps/zarvo.svg",
    "/usr/share/lintian/overrides/zarvo",
    "/usr/share/man/man6/zarvo.6.gz",
    "/usr/share/metainfo/%s.metainfo.xml" % COMPONENT,
    "/usr/share/xscreensaver/config/zarvo.xml",
}
# Where the package leaves its mark; apt's and dpkg's own journals, caches and logs change
# on any install, and an X server's compiled keymaps come and go as it starts: no part of
# the package.
WATCHED = ("/usr", "/etc", "/opt", "/var/lib")
NOT_WATCHED = ("/var/lib/apt", "/var/lib/dpkg/status", "/var/lib/dpkg/status-old",
               "/var/lib/dpkg/available", "/var/lib/dpkg/available-old",
               "/var/lib/dpkg/diversions-old", "/var/lib/dpkg/statoverride-old",
               "/var/lib/dpkg/triggers", "/var/lib/dpkg/lock", "/var/lib/dpkg/lock-frontend",
               "/var/lib/dpkg/updates", "/var/lib/ucf/cache", "/var/lib/xkb")


class Layers:
    """The copy's two layers, held open across the chroot: what the copy made that the
    machine does not have, and what of the machine's it removed."""

    def __init__(self, lower, upper):
        self.lower = os.open(lower, os.O_RDONLY | os.O_DIRECTORY)
        self.upper = os.open(upper, os.O_RDONLY | os.O_DIRECTORY)

    def changes(self):
        made, removed = set(), set()
        for top in WATCHED:
            if not self.in_layer(self.upper, top):
                continue
            for folder, dirs, files, fd in os.fwalk(top.lstrip("/"), dir_fd=self.upper):
                path = "/" + folder
                dirs[:] = [d for d in dirs if not os.path.join(path, d).startswith(NOT_WATCHED)]
                for name in dirs + files:
                    entry = os.path.join(path, name)
                    if entry.startswith(NOT_WATCHED):
                        continue
                    info = os.stat(name, dir_fd=fd, follow_symlinks=False)
                    if stat.S_ISCHR(info.st_mode) and info.st_rdev == 0:
                        removed.add(entry)  # a whiteout: the machine's path, gone in the copy
                    elif not self.in_layer(self.lower, entry):
                        made.add(entry)
                if self.opaque(fd):  # made anew: the machine's own entries there are hidden
                    shown = set(dirs + files)
                    removed |= {os.path.join(path, name) for name in self.lower_entries(path)
                                if name not in shown}
        return made, removed

    @staticmethod
    def in_layer(layer, path):
        try:
            os.stat(path.lstrip("/"), dir_fd=layer, follow_symlinks=False)
            return True
        except FileNotFoundError:
            return False

    def lower_entries(self, path):
        try:
            return os.listdir("/proc/self/fd/%d/%s" % (self.lower, path.lstrip("/")))
        except (FileNotFoundError, NotADirectoryError):
            return []

    @staticmethod
    def opaque(fd):
        try:
            return os.getxattr("/proc/self/fd/%d" % fd, "trusted.overlay.opaque") == b"y"
        except OSError:
            return False


def wait_for_dpkg():
    """Waits until no install runs on the machine (apt's and dpkg's locks both free) and
    holds both, so that the copy is taken of a finished state; their descriptors."""
    held = []
    end = time.monotonic() + 600
    for name in ("/var/lib/dpkg/lock-frontend", "/var/lib/dpkg/lock"):
        fd = os.open(name, os.O_RDWR | os.O_CREAT, 0o640)
        while True:
            try:
                fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except OSError:
                if time.monotonic() > end:
                    raise TimeoutError("another install holds %s" % name)
                time.sleep(0.5)
        held.append(fd)
    return held


def run(*args, env=None, **kwargs):
    env = dict(env or os.environ, DEBIAN_FRONTEND="noninteractive", LC_ALL="C.UTF-8")
    return subprocess.run(args, capture_output=True, text=True, env=env, timeout=300, **kwargs)


class Package(unittest.TestCase):
    """Runs inside the copy: the deb in /tmp, the window harness already imported."""

    deb = None
    layers = None

    def apt(self, *args):
        done = run("apt-get", "-y", "-q", "--no-install-recommends", "-o", "APT::Sandbox::User=root",
                   "-o", "Acquire::Retries=0", *args)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        # Everything it needs is here already: apt fetched nothing but the local file.
        self.assertNotRegex(done.stdout, r"(?m)^(Get:\d+ (?!/)|Err:)", done.stdout)
        return done

    def test_install_run_and_purge(self):
        if run("dpkg-query", "-W", "zarvo").returncode == 0:
            self.apt("purge", "zarvo")  # a copy on this machine: gone in the copy only
        made_before, removed_before = self.layers.changes()

        self.apt("install", self.deb)
        listed = {line for line in run("dpkg-query", "-L", "zarvo").stdout.splitlines()
                  if not os.path.isdir(line) or os.path.islink(line)}
        self.assertEqual(listed, EXPECTED)

        with self.subTest("where each file belongs"):
            self.assertEqual(run("sh", "-c", "command -v zarvo").stdout.strip(), "/usr/bin/zarvo")
            link = "/usr/libexec/xscreensaver/zarvo"
            self.assertEqual(os.readlink(link), "../../bin/zarvo")
            self.assertEqual(os.path.realpath(link), "/usr/bin/zarvo")
            for entry in ("/usr/share/applications/zarvo.desktop",
                          "/usr/share/applications/screensavers/zarvo.desktop"):
                check = run("desktop-file-validate", entry)
                self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
                self.assertNotIn(": error:", check.stdout)
            self.assertEqual(run("man", "-w", "6", "zarvo").stdout.strip(),
                             "/usr/share/man/man6/zarvo.6.gz")
            with gzip.open("/usr/share/doc/zarvo/changelog.gz", "rt") as f:
                version = f.readline().split()[1].strip("()")
            status = run("dpkg-query", "-W", "-f", "${Version} ${Status}", "zarvo").stdout
            self.assertEqual(status, version + " install ok installed")

        with self.subTest("listed by the software centres"):
            # The system's AppStream pool, the one GNOME Software and Discover read, built
            # afresh: it holds the installed component, by its id and its name.
            found = run("appstreamcli", "get", "--no-cache", "--details", COMPONENT)
            self.assertEqual(found.returncode, 0, found.stdout + found.stderr)
            self.assertIn("Identifier: %s [desktop-application]\n" % COMPONENT, found.stdout)
            self.assertIn("\nName: Zarvo\n", found.stdout)

        with self.subTest("the installed program"):
            done = run("zarvo", "--version")
            self.assertEqual((done.returncode, done.stdout), (0, "zarvo %s\n" % version))
            self.show()
            self.module()
            self.sound_places()

        with self.subTest("found by the screen savers"):
            self.xscreensaver()
            self.mate()
            self.xsecurelock()

        self.apt("purge", "zarvo")
        self.assertNotEqual(run("dpkg-query", "-W", "zarvo").returncode, 0)
        made, removed = self.layers.changes()
        self.assertEqual(sorted(made - made_before), [], "left behind")
        self.assertEqual(sorted(removed - removed_before), [], "taken away")

    def show(self):
        """The show full-screen from the menu's command: the title on a backdrop, a key ends it."""
        entry = configparser.ConfigParser(interpolation=None)
        entry.read("/usr/share/applications/zarvo.desktop")
        with harness.Display(640, 480) as d:
            show = d.start(shlex.split(entry["Desktop Entry"]["Exec"]))
            d.wait_for_window()
            seen = d.wait_for(lambda: TITLE_GOLD in pixels(d.screenshot()), 15, 0.2)
            self.assertTrue(seen, "no title card on the screen")
            d.key("space")
            self.assertEqual(d.wait_exit(show, 5), 0, d.output(show))

    def module(self):
        """The link the screen savers run, as a display mode on the root: the first backdrop's
        bluest band drawn, it dies of the SIGTERM screen savers stop it with."""
        with harness.Display(640, 480) as d:
            saver = d.start(["/usr/libexec/xscreensaver/zarvo", "-root"])
            self.assertTrue(self.wait_for_backdrop(d), "the backdrop never reached the root window")
            d.signal(saver, signal.SIGTERM)
            self.assertEqual(d.wait_exit(saver, 5), -signal.SIGTERM, d.output(saver))

    def sound_places(self):
        """The installed program plays /usr/share/zarvo/zarvo.wav, the system's place, and the
        user's ~/.config/zarvo/zarvo.wav before it, through its installed sound module; the
        files are taken away again."""
        home = tempfile.mkdtemp(prefix="zarvo-home-")
        system = "/usr/share/zarvo/zarvo.wav"
        user = os.path.join(home, ".config", "zarvo", "zarvo.wav")
        try:
            for path, seed in ((system, 1), (user, 2)):
                os.makedirs(os.path.dirname(path))
                with open(path, "wb") as f:
                    f.write(tone_wav(seed))
                with harness.Display(640, 480) as d:
                    audio = os.path.join(home, "audio-%d.raw" % seed)
                    saver = d.start(["zarvo", "-root"], env={
                        "HOME": home, "XDG_CONFIG_HOME": None, "SDL_AUDIODRIVER": "disk",
                        "SDL_DISKAUDIOFILE": audio, "SDL_DISKAUDIODELAY": "10"})
                    heard = harness.wait_until(lambda: harness.bytes_written(audio) > 256 << 10, 20)
                    with open("/proc/%d/maps" % saver.pid) as f:
                        maps = f.read()
                    d.signal(saver, signal.SIGTERM)
                    self.assertEqual(d.wait_exit(saver, 5), -signal.SIGTERM, d.output(saver))
                    self.assertTrue(heard, "%s did not play" % path)
                    # Played by the installed module, found from the installed program.
                    self.assertIn(" %s\n" % MODULE, maps)
                    with open(audio, "rb") as f:
                        played = f.read()
                    self.assertIn(tone_samples(seed)[:8192], played, path)
                    self.assertNotIn(tone_samples(3 - seed)[:8192], played, path)
        finally:
            shutil.rmtree(os.path.dirname(system), ignore_errors=True)

    def xscreensaver(self):
        """Debian's XScreenSaver, with zarvo added to its programs as the README says, runs the
        installed program in its window; deactivated, it ends it."""
        home = tempfile.mkdtemp(prefix="zarvo-home-")
        with open(os.path.join(home, ".xscreensaver"), "w") as f:
            f.write(XSCREENSAVER_SETTINGS)
        for path in (home, os.path.join(home, ".xscreensaver")):
            os.chown(path, NOBODY, NOBODY)  # XScreenSaver refuses to run as root
        as_nobody = ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups"]
        with harness.Display(640, 480) as d:
            env = d.env({"HOME": home, "XDG_RUNTIME_DIR": home})
            d.start(as_nobody + ["xscreensaver", "-no-splash"], env=env)
            command = lambda *args: run(*as_nobody, "xscreensaver-command", *args, env=env)
            self.assertTrue(harness.wait_until(lambda: command("-version").returncode == 0, 20),
                            "the XScreenSaver daemon did not start")
            self.assertEqual(command("-activate").returncode, 0)
            self.assertTrue(self.wait_for_backdrop(d), "XScreenSaver showed no zarvo")
            self.assertEqual(running_zarvo(), ["zarvo --root"])
            self.assertEqual(command("-deactivate").returncode, 0)
            self.assertTrue(harness.wait_until(lambda: not running_zarvo(), 10),
                            "zarvo still runs once XScreenSaver has stopped it")

    def mate(self):
        """The MATE screensaver, with zarvo chosen as its one theme and the lock off as the
        README says, finds the program through the package's link and runs it in its window."""
        home = tempfile.mkdtemp(prefix="zarvo-home-")
        with harness.Display(640, 480) as d:
            env = d.env({"HOME": home})
            bus = run("dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1",
                      env=env)
            self.assertEqual(bus.returncode, 0, bus.stderr)
            address, pid = bus.stdout.split()
            env["DBUS_SESSION_BUS_ADDRESS"] = address
            try:
                for key, value in (("mode", "single"), ("themes", "['screensavers-zarvo']"),
                                   ("lock-enabled", "false")):
                    done = run("gsettings", "set", "org.mate.screensaver", key, value, env=env)
                    self.assertEqual(done.returncode, 0, done.stderr)
                d.start(["mate-screensaver", "--no-daemon"], env=env)
                command = lambda *args: run("mate-screensaver-command", *args, env=env)
                self.assertTrue(harness.wait_until(lambda: command("--query").returncode == 0, 20),
                                "the MATE screensaver did not start")
                self.assertEqual(command("--activate").returncode, 0)
                self.assertTrue(self.wait_for_backdrop(d), "the MATE screensaver showed no zarvo")
                self.assertEqual(running_zarvo(), ["zarvo -root"])
                self.assertEqual(command("--deactivate").returncode, 0)
                self.assertTrue(harness.wait_until(lambda: not running_zarvo(), 10),
                                "zarvo still runs once the MATE screensaver has stopped it")
            finally:
                os.kill(int(pid), signal.SIGTERM)

    def xsecurelock(self):
        """xsecurelock runs $XSECURELOCK_SAVER, given the installed program's path, on the
        monitor it locks."""
        with harness.Display(640, 480) as d:
            d.start(["xsecurelock"], env={"XSECURELOCK_SAVER": "/usr/bin/zarvo"})
            self.assertTrue(self.wait_for_backdrop(d), "xsecurelock showed no zarvo")
            self.assertEqual(running_zarvo(), ["/usr/bin/zarvo -root"])

    def wait_for_backdrop(self, d):
        """The first backdrop's bluest band, at a column no figure reaches, on a 640x480 screen."""
        row = (480 // 200) * 100
        return d.wait_for(lambda: d.pixel(8, row) == (0, 0, 100), 20, 0.2)


# A copy of XScreenSaver's settings as the README has them made: a mode chosen, then
# zarvo's line added right below programs:. The other modes come from XScreenSaver's
# own list, merged in by itself.
XSCREENSAVER_SETTINGS = """\
mode:\t\tone
selected:\t0
lock:\t\tFalse
programs:\t\t\t\t\t\t\t\t      \\
                  "Zarvo"  zarvo -root                                  \\n\\
\t\t\t\tmaze --root\t\t\t\t    \\n
"""
NOBODY = 65534


def running_zarvo():
    """The command lines of the zarvo processes in this PID namespace."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                args = f.read().split(b"\0")[:-1]
        except OSError:
            continue
        if args and os.path.basename(args[0]) == b"zarvo":
            found.append(b" ".join(args).decode())
    return found


def tone_samples(seed, rate=44100):
    """Half a second of 16-bit mono samples of their own for each seed."""
    rng = random.Random(seed)
    values = [12345] + [rng.randint(-30000, 30000) for _ in range(rate // 2 - 1)]
    return struct.pack("<%dh" % len(values), *values)


def tone_wav(seed, rate=44100):
    data = tone_samples(seed, rate)
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16)
    body = (b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt +
            b"data" + struct.pack("<I", len(data)) + data)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def pixels(shot):
    _, _, data = shot
    return {tuple(data[i:i + 3]) for i in range(0, len(data), 3)}


def make_copy():
    """In a new mount namespace: the copy of this machine, mounted once no install runs here,
    with /dev, /proc and a /tmp and /run of its own; (its root, its layers), or None when no
    overlay of / can be made here."""
    layers = tempfile.mkdtemp(prefix="zarvo-package-")
    try:
        subprocess.run(["mount", "-t", "tmpfs", "tmpfs", layers], check=True)
        for name in ("upper", "work", "root"):
            os.mkdir(os.path.join(layers, name))
        root = os.path.join(layers, "root")
        held = wait_for_dpkg()
        subprocess.run(["mount", "-t", "overlay", "overlay", "-o",
                        "lowerdir=/,upperdir=%s/upper,workdir=%s/work" % (layers, layers), root],
                       check=True, capture_output=True)
    except subprocess.CalledProcessError as e:
        print("skipped: no overlay of / here (%s)" % (e.stderr or b"").decode().strip())
        return None
    for fd in held:
        os.close(fd)
    subprocess.run(["mount", "--rbind", "/dev", os.path.join(root, "dev")], check=True)
    subprocess.run(["mount", "-t", "proc", "proc", os.path.join(root, "proc")], check=True)
    subprocess.run(["mount", "-t", "tmpfs", "tmpfs", os.path.join(root, "tmp")], check=True)
    subprocess.run(["mount", "-t", "tmpfs", "tmpfs", os.path.join(root, "run")], check=True)
    return root, Layers("/", os.path.join(layers, "upper"))


def inside(deb, harness_dir):
    """In the new mount, network and PID namespaces: make the copy, enter it, run the test."""
    global harness
    sys.path.insert(0, harness_dir)
    import harness  # before the chroot, which may not hold the source tree

    made = make_copy()
    if made is None:
        return SKIPPED
    root, Package.layers = made
    shutil.copy(deb, os.path.join(root, "tmp"))
    os.chroot(root)
    os.chdir("/")
    os.environ["HOME"] = "/root"
    Package.deb = "/tmp/" + os.path.basename(deb)
    result = unittest.main(argv=[sys.argv[0]], exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


def build_depends(control):
    """The packages debian/control's Build-Depends names, each alternative, without versions,
    architectures or profiles; debhelper for debhelper-compat, which it provides."""
    with open(control) as f:
        text = f.read()
    field = re.search(r"(?ms)^Build-Depends:(.*?)^(?=\S)", text).group(1)
    names = set()
    for relation in field.replace("\n", " ").split(","):
        for alternative in relation.split("|"):
            name = re.sub(r"\(.*?\)|\[.*?\]|<.*?>", "", alternative).strip()
            if name:
                names.add("debhelper" if name == "debhelper-compat" else name)
    return sorted(names)


def build_bare(tree, out):
    """In a new mount and PID namespace: a copy of this machine left with nothing but what is
    essential, build-essential and the Build-Depends of the source tree, in which the package
    is built from it; the packages go to out. The exit status of the build."""
    made = make_copy()
    if made is None:
        return SKIPPED
    root, _ = made
    shutil.copytree(tree, os.path.join(root, "tmp", "src", os.path.basename(tree)), symlinks=True)
    os.mkdir(os.path.join(root, "tmp", "out"))
    subprocess.run(["mount", "--bind", out, os.path.join(root, "tmp", "out")], check=True)
    keep = ["build-essential"] + build_depends(os.path.join(tree, "debian", "control"))
    os.chroot(root)
    os.chdir("/tmp/src/" + os.path.basename(tree))
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive", LC_ALL="C.UTF-8", HOME="/root")
    manual = subprocess.run(["apt-mark", "showmanual"], capture_output=True, text=True, env=env)
    for step in (["apt-mark", "auto"] + manual.stdout.split(), ["apt-mark", "manual"] + keep,
                 ["apt-get", "-y", "-q", "-o", "APT::Sandbox::User=root", "autoremove", "--purge"]):
        done = subprocess.run(step, capture_output=True, text=True, env=env)
        if done.returncode != 0:
            print(" ".join(step[:3]), "failed:", done.stdout[-2000:], done.stderr[-2000:])
            return 1
    left = subprocess.run(["dpkg-query", "-W"], capture_output=True, text=True).stdout
    print("a bare copy with %d packages, keeping %s" % (len(left.splitlines()), " ".join(keep)))
    built = subprocess.run(["dpkg-buildpackage", "-b", "-us", "-uc"], capture_output=True,
                           text=True, env=env)
    if built.returncode != 0:
        print(built.stdout[-4000:], built.stderr[-4000:])
        return 1
    for name in os.listdir(".."):
        if name.endswith((".deb", ".changes", ".buildinfo")):
            shutil.copy(os.path.join("..", name), "/tmp/out")
    return 0


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--inside":
        sys.exit(inside(sys.argv[2], sys.argv[3]))
    if len(sys.argv) == 4 and sys.argv[1] == "--bare":
        sys.exit(build_bare(sys.argv[2], sys.argv[3]))
    source, build, harness_dir = sys.argv[1:4]
    out = tempfile.mkdtemp(prefix="zarvo-deb-")
    try:
        for name in ("a", "b"):
            os.makedirs(os.path.join(out, name))
        package = lambda name: subprocess.Popen(
            [os.path.join(source, "scripts", "package"), os.path.join(build, "package-test-" + name),
             os.path.join(out, name)], env=dict(os.environ, ZARVO_JOBS="4"),
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        unshared = (os.geteuid() == 0 and
                    subprocess.run(["unshare", "--mount", "--net", "--pid", "--fork", "true"],
                                   capture_output=True).returncode == 0)
        # The package as scripts/package makes it; then, where a copy of this machine can be
        # made, built again there with nothing installed but what debian/control asks for (its
        # Build-Depends are complete), else built again in another folder here. Both times the
        # same sources give the same bytes.
        builds = [package("a")] if unshared else [package("a"), package("b")]
        for made in builds:
            output = made.communicate()[0]
            if made.returncode != 0:
                print(output)
                sys.exit(1)
        deb = output.strip().splitlines()[-1]
        print("built", deb)
        if unshared:
            tree = glob.glob(os.path.join(build, "package-test-a", "zarvo-*"))
            bare = subprocess.run(["unshare", "--mount", "--net", "--pid", "--fork", sys.executable,
                                   os.path.abspath(__file__), "--bare", tree[0],
                                   os.path.join(out, "b")])
            if bare.returncode != 0:
                print("the package does not build with its Build-Depends alone")
                sys.exit(1)
        made_a = sorted(os.path.basename(p) for p in glob.glob(os.path.join(out, "a", "*.deb")))
        made_b = sorted(os.path.basename(p) for p in glob.glob(os.path.join(out, "b", "*.deb")))
        if made_a != made_b or not made_a:
            print("the two builds made different packages:", made_a, made_b)
            sys.exit(1)
        for name in made_a:
            if not filecmp.cmp(os.path.join(out, "a", name), os.path.join(out, "b", name),
                               shallow=False):
                print("two builds of the same sources differ:", name)
                sys.exit(1)
        # Debian's checker finds neither error nor warning in what was built; what else it
        # says is shown.
        changes = glob.glob(os.path.join(os.path.dirname(deb), "*.changes"))
        checked = run("lintian", "--pedantic", "--display-info", *changes)
        print("lintian:", checked.stdout or "nothing to say")
        faults = [line for line in checked.stdout.splitlines() if line.startswith(("E:", "W:"))]
        if checked.returncode != 0 or faults or len(changes) != 1:
            print("lintian failed (%d):" % checked.returncode, checked.stderr, changes)
            sys.exit(1)
        # AppStream's own check of the metadata the package holds, with the menu entry it
        # names: no error or warning either.
        unpacked = os.path.join(out, "unpacked")
        subprocess.run(["dpkg-deb", "-x", deb, unpacked], check=True)
        checked = run("appstreamcli", "validate-tree", "--pedantic", "--no-net",
                      os.path.join(unpacked, "usr"))
        told = checked.stdout + checked.stderr
        print("appstreamcli:", told)
        if (checked.returncode != 0 or re.search(r"(?m)^\s*[EW]: ", told) or
                COMPONENT + ".metainfo.xml" not in told):
            print("appstreamcli failed (%d)" % checked.returncode)
            sys.exit(1)
        sys.stdout.flush()

        if not unshared:
            print("skipped: installing the package into a copy of / needs root and unshare")
            sys.exit(SKIPPED)
        # A PID namespace too, so that nothing started inside outlives the test.
        inner = subprocess.run(["unshare", "--mount", "--net", "--pid", "--fork", sys.executable,
                                os.path.abspath(__file__), "--inside", deb, harness_dir])
        sys.exit(inner.returncode)
    finally:
        shutil.rmtree(out, ignore_errors=True)


if __name__ == "__main__":
    main()
