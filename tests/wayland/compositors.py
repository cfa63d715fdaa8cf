"""Wayland compositors of the test's own, and the zarvo program on them.

    with compositors.Sway([(800, 600)]) as c:     # headless sway, pixman renderer
        show = c.start(ZARVO)                     # WAYLAND_DISPLAY set, no DISPLAY
        shot = c.wait_for_screen(lambda s: ..., 10)   # grim, as harness screenshots are
        c.key("space")                            # wtype
        status = c.wait_exit(show, 5)
        c.tree()                                  # sway's window tree (swaymsg)
    with compositors.WestonHeadless(800, 600) as c: ...   # weston's headless backend

Each compositor listens in a runtime folder of its own, so its socket name is
whatever it picks there; never one of the machine's. sway refuses to run as
root, so when the tests run as root the compositor, the program and the
tools run as "nobody" (through setpriv), as the X daemon tests do. A
compositor or tool that is not installed skips the test that needs it.
"""

import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window"))

import daemons  # noqa: E402  (who the daemons run as)
import harness  # noqa: E402  (the X side: Display, wait_until, main)
import idle_watch  # noqa: E402
import virtual_pointer  # noqa: E402
import wire  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
# Debian's own Python, whose D-Bus and GLib bindings the helpers use, and which
# the compositor's user can run wherever the test's own Python lives.
SYSTEM_PYTHON = "/usr/bin/python3"

SKIPPED = harness.SKIPPED


# The same user, and the same way of skipping for a missing program, as the X daemon tests.
require = daemons.require
_user = daemons._user


def read_ppm(data):
    """(width, height, RGB bytes) of a binary PPM (P6, 8 bits a sample)."""
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("not an 8-bit P6 picture")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at + 1:at + 1 + width * height * 3]
    return width, height, pixels


def end_group(process, grace):
    """Ends process's group with SIGTERM, and with SIGKILL if it has not gone
    within grace seconds; nothing for a process that is None or has ended."""
    if process is None or process.poll() is not None:
        return
    os.killpg(process.pid, signal.SIGTERM)
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()


class Compositor:
    """What every compositor here shares: its folder, its user, the programs
    started on it, and how they are watched and ended."""

    def __init__(self):
        self.uid, self.gid, self._prefix = _user()
        self.top = tempfile.mkdtemp(prefix="zarvo-wayland-")
        os.chmod(self.top, 0o755)
        self.runtime = os.path.join(self.top, "runtime")
        self.home = os.path.join(self.top, "home")
        os.mkdir(self.runtime, 0o700)
        os.mkdir(self.home, 0o755)
        os.chown(self.runtime, self.uid, self.gid)
        os.chown(self.home, self.uid, self.gid)
        self.socket = None
        self._server = None
        self._programs = []
        self._helpers = []  # what the compositor needs beside it (a bus, PipeWire), ended after it
        self.bus = None

    def base_env(self):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home,
               "XDG_RUNTIME_DIR": self.runtime, "LANG": "C.UTF-8",
               # No sound card is wanted: the sound loads nothing without a file anyway.
               "SDL_AUDIODRIVER": "dummy"}
        if self.socket:
            env["WAYLAND_DISPLAY"] = self.socket
        if self.bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus
        return env

    def _start_bus(self):
        """A session bus of the compositor's own, for the compositors that serve on one."""
        require("dbus-daemon")
        daemon = self._helper(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                              "bus.log", stdout=subprocess.PIPE)
        ready = select.select([daemon.stdout], [], [], 10)[0]
        address = daemon.stdout.readline().decode().strip() if ready else ""
        if not address:
            self.__exit__(None, None, None)
            raise AssertionError("dbus-daemon did not start: %s" % self.log("bus.log"))
        self.bus = address

    def _helper(self, argv, log, stdin=subprocess.DEVNULL, stdout=None):
        """A process of the compositor's user beside it, ended with it."""
        with open(os.path.join(self.top, log), "ab") as out:
            process = subprocess.Popen(self.as_user(argv), env=self.base_env(), stdin=stdin,
                                       stdout=stdout or out, stderr=out, start_new_session=True)
        self._helpers.append(process)
        return process

    def as_user(self, argv):
        return self._prefix + list(argv)

    def _start_server(self, argv, env, log):
        with open(os.path.join(self.top, log), "wb") as out:
            self._server = subprocess.Popen(self.as_user(argv), env=env, stdin=subprocess.DEVNULL,
                                            stdout=out, stderr=subprocess.STDOUT,
                                            start_new_session=True)
        # The socket appears once the compositor listens on it.
        def listening():
            if self._server.poll() is not None:
                return "gone"
            names = [n for n in os.listdir(self.runtime)
                     if n.startswith("wayland-") and not n.endswith(".lock")]
            return names[0] if names else None
        found = harness.wait_until(listening, 30)
        if not found or found == "gone":
            said = self.log(log)  # read before the folder goes with the rest
            self.__exit__(None, None, None)
            raise AssertionError("%s did not start: %s" % (os.path.basename(argv[0]), said))
        self.socket = found

    def __enter__(self):
        # Whatever failed past the compositor's start ends it and its helpers too.
        try:
            self._begin()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    @property
    def server_pid(self):
        return self._server.pid

    def log(self, name):
        with open(os.path.join(self.top, name), "rb") as f:
            return f.read().decode(errors="replace")[-2000:]

    def __exit__(self, *exc):
        for process in self._programs:
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        for process in [self._server] + self._helpers[::-1]:
            end_group(process, 10)
        for process in self._helpers:
            for pipe in (process.stdin, process.stdout):
                if pipe is not None:
                    pipe.close()
        shutil.rmtree(self.top, ignore_errors=True)

    # --- programs on it -------------------------------------------------------

    def start(self, program, env=None, pass_fds=()):
        """Starts program (a path or argv) on the compositor, with no X display
        (and the descriptors pass_fds open in it)."""
        argv = [program] if isinstance(program, str) else list(program)
        full = self.base_env()
        for name, value in (env or {}).items():
            if value is None:
                full.pop(name, None)
            else:
                full[name] = value
        n = len(self._programs)
        out = open(os.path.join(self.top, "out%d" % n), "wb")
        err = open(os.path.join(self.top, "err%d" % n), "wb")
        process = subprocess.Popen(self.as_user(argv), env=full, stdin=subprocess.DEVNULL,
                                   stdout=out, stderr=err, start_new_session=True,
                                   pass_fds=pass_fds)
        out.close()
        err.close()
        process.outputs = (os.path.join(self.top, "out%d" % n), os.path.join(self.top, "err%d" % n))
        self._programs.append(process)
        return process

    @staticmethod
    def wait_exit(process, deadline):
        try:
            return process.wait(deadline)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not end within %s s" % deadline) from None

    @staticmethod
    def output(process):
        texts = []
        for path in process.outputs:
            with open(path, "rb") as f:
                texts.append(f.read().decode(errors="replace"))
        return tuple(texts)

    def running(self, binary):
        """The processes of binary on this compositor (its runtime folder in
        their environment), however they were started: pids."""
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                if os.path.realpath("/proc/%s/exe" % entry) != os.path.realpath(binary):
                    continue
                with open("/proc/%s/environ" % entry, "rb") as f:
                    environ = f.read().split(b"\0")
            except OSError:
                continue  # gone meanwhile, or not ours to read
            if ("XDG_RUNTIME_DIR=%s" % self.runtime).encode() in environ:
                found.append(int(entry))
        return found

    def tool(self, argv, check=True, timeout=30, cwd=None):
        """Runs a client tool on the compositor as its user; its stdout as bytes."""
        require(argv[0])
        done = subprocess.run(self.as_user(argv), env=self.base_env(), stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=timeout, cwd=cwd)
        if check and done.returncode != 0:
            raise AssertionError("%s failed: %s" % (" ".join(argv), done.stderr.decode()))
        return done.stdout

    def idle_timeout(self, milliseconds):
        """An idle timeout on the seat (idle_watch.IdleTimeout), to close."""
        return idle_watch.IdleTimeout(os.path.join(self.runtime, self.socket), milliseconds)

    def wait_for_screen(self, predicate, deadline, step=0.1, output=None):
        """The first screenshot for which predicate holds, or None."""
        found = []

        def look():
            shot = self.screenshot(output)
            if predicate(shot):
                found.append(shot)
                return True
            return False

        return found[-1] if harness.wait_until(look, deadline, step) else None


def assert_one_copy_then_a_key_ends_it(test, c, show, program):
    """While show runs on c, a second copy of program ends at once with 0 (the
    single-copy lock held) and show goes on; a key then ends it quietly."""
    second = c.start(program, {"DISPLAY": None})
    test.assertEqual(c.wait_exit(second, 10), 0, "the lock was let go")
    test.assertIsNone(show.poll(), "the show ended: %s" % (c.output(show),))
    c.key("space")
    test.assertEqual(c.wait_exit(show, 5), 0)
    test.assertEqual(c.output(show), ("", ""))


class Sway(Compositor):
    """sway 1.7 on wlroots' headless backend with the pixman renderer: one
    output for each (width, height[, scale]) given, side by side from the left,
    HEADLESS-1, HEADLESS-2, ...; with pointer, a pointer on its seat too (see
    virtual_pointer), its place read from the cursor the screenshots show."""

    def __init__(self, outputs=((800, 600),), xwayland=False, pointer=False):
        require("sway", "grim")
        super().__init__()
        self.outputs = [tuple(o) + (1,) * (3 - len(o)) for o in outputs]
        self.xwayland = xwayland
        self.pointer = None
        self._wants_pointer = pointer

    def _begin(self):
        lines, x = [], 0
        for i, (width, height, scale) in enumerate(self.outputs):
            lines.append("output HEADLESS-%d resolution %dx%d position %d 0 scale %d"
                         % (i + 1, width, height, x, scale))
            x += width // scale
        lines.append("xwayland %s" % ("enable" if self.xwayland else "disable"))
        if self._wants_pointer:
            # sway 1.7 grants pointer locks (and so honours their cursor-position
            # hints) only on a seat its configuration names, whatever it says.
            lines.append("seat * pointer_constraint enable")
        config = os.path.join(self.top, "sway.conf")
        with open(config, "w") as f:
            f.write("\n".join(lines) + "\n")
        env = self.base_env()
        env.update({"WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman",
                    "WLR_HEADLESS_OUTPUTS": str(len(self.outputs)),
                    "WLR_LIBINPUT_NO_DEVICES": "1"})
        self._start_server(["sway", "-c", config], env, "sway.log")
        self._keyboard()
        if self._wants_pointer:
            self.pointer = virtual_pointer.VirtualPointer(
                os.path.join(self.runtime, self.socket), self.space())

    def __exit__(self, *exc):
        if self.pointer is not None:
            self.pointer.close()
        super().__exit__(*exc)

    def space(self):
        """The size of the compositor's space: its outputs side by side."""
        return (sum(w // s for w, _, s in self.outputs), max(h // s for _, h, s in self.outputs))

    def _keyboard(self):
        # The headless backend has no keyboard; one made for a single key comes
        # and goes before a client can ask for it. A keyboard that stays (wtype
        # sleeping a day before its one key) gives the seat one, as a real
        # machine's, and each key after goes through it to the focus.
        require("wtype", "swaymsg")
        self._programs.append(subprocess.Popen(
            self.as_user(["wtype", "-s", "86400000", "-k", "space"]), env=self.base_env(),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True))

        def keyboard():
            inputs = json.loads(self.swaymsg("-t", "get_inputs"))
            return any(i.get("type") == "keyboard" for i in inputs)

        if not harness.wait_until(keyboard, 10):
            raise AssertionError("no keyboard on the seat")

    def x_display(self):
        """The X display of sway's XWayland (Sway(xwayland=True)), as sway gives it
        to what it starts."""
        where = os.path.join(self.home, "display")

        def written():
            if not os.path.exists(where):
                return None
            with open(where) as f:
                return f.read().strip()

        # sway names it to what it starts only once XWayland's socket is up:
        # asked again until then.
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if os.path.exists(where):
                os.unlink(where)
            self.swaymsg("exec", "echo $DISPLAY > %s" % where)
            found = harness.wait_until(written, 1)
            if found:
                return found
        # wlroots looks for a free display number among :0 to :32 only: on a
        # machine running more X servers than that, sway runs without one.
        xwayland = [line for line in self.log("sway.log").splitlines() if "xwayland" in line.lower()]
        raise unittest.SkipTest("sway started no XWayland: %s" % (xwayland[-3:] or "no word why"))

    def ipc_socket(self):
        names = [n for n in os.listdir(self.runtime) if n.startswith("sway-ipc.")]
        return os.path.join(self.runtime, names[0]) if names else None

    def swaymsg(self, *args):
        require("swaymsg")
        return self.tool(["swaymsg", "-s", self.ipc_socket(), "-r"] + list(args))

    def tree(self):
        return json.loads(self.swaymsg("-t", "get_tree"))

    def views(self):
        """Every window in sway's tree, tiled or floating, with its output's name."""
        found = []

        def walk(node, output):
            if node.get("type") == "output":
                output = node.get("name")
            if node.get("pid") is not None:
                found.append(dict(node, output=output))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child, output)

        walk(self.tree(), None)
        return found

    def screenshot(self, output=None):
        # The headless backend draws the cursor into the output itself: every
        # screenshot shows it, as a person would see it.
        argv = ["grim", "-t", "ppm"] + (["-o", output] if output else []) + ["-"]
        return read_ppm(self.tool(argv))

    def cursor_box(self):
        """The box (left, top, right, bottom) of what differs on a screen of one
        colour (its bottom-right pixel's) but for the cursor; None where nothing does."""
        width, _, data = self.screenshot()
        colour = data[-3:]
        found = [i // 3 for i in range(0, len(data), 3) if data[i:i + 3] != colour]
        if not found:
            return None
        xs = [p % width for p in found]
        ys = [p // width for p in found]
        return min(xs), min(ys), max(xs) + 1, max(ys) + 1

    def key(self, name="space"):
        """A key pressed and let go on a keyboard made for it (wtype's own)."""
        require("wtype")
        self.tool(["wtype", "-k", name])

    def hold_key(self, name, seconds):
        """A key pressed now on a keyboard made for it, and let go seconds later,
        as wtype times it; the process that holds it, which ends once it is up."""
        require("wtype")
        holder = subprocess.Popen(
            self.as_user(["wtype", "-P", name, "-s", str(int(seconds * 1000)), "-p", name]),
            env=self.base_env(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        self._programs.append(holder)
        return holder

    def move_pointer(self, x, y):
        """The seat's pointer (Sway(pointer=True)) to (x, y) in the compositor's space."""
        self.pointer.move(x, y)

    def click(self):
        self.pointer.click()


class WestonHeadless(Compositor):
    """weston 10 on its headless backend, the pixman renderer, one output, read
    with weston's own screenshooter (whose protocol weston 10 offers only
    with --debug)."""

    def __init__(self, width=800, height=600):
        require("weston")
        super().__init__()
        self.width, self.height = width, height

    def _begin(self):
        self._start_server(["weston", "--backend=headless-backend.so", "--use-pixman",
                            "--width=%d" % self.width, "--height=%d" % self.height,
                            "--no-config", "--idle-time=0", "--debug"], self.base_env(),
                           "weston.log")

    def screenshot(self, output=None):
        # It writes a PNG file of its own naming where it runs.
        require("weston-screenshooter", "convert")
        folder = tempfile.mkdtemp(dir=self.home)
        os.chown(folder, self.uid, self.gid)
        try:
            self.tool(["weston-screenshooter"], cwd=folder)
            names = os.listdir(folder)
            if len(names) != 1:
                raise AssertionError("weston-screenshooter wrote %s" % names)
            data = subprocess.run(["convert", os.path.join(folder, names[0]), "-depth", "8",
                                   "rgb:-"], capture_output=True, check=True, timeout=30).stdout
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        if len(data) != self.width * self.height * 3:
            raise AssertionError("the screenshot holds %d bytes" % len(data))
        return self.width, self.height, data


class WestonOnX(Compositor):
    """weston 10 on its X11 backend (pixman renderer), one output in a window
    of an Xvfb (harness.Display) just its size: its output is read from that
    server's screen and keys reach it through that server (xdotool), as the
    headless backend offers no seat."""

    def __init__(self, display):
        require("weston")
        super().__init__()
        self.display = display

    def _begin(self):
        env = self.base_env()
        env["DISPLAY"] = self.display.name
        self._start_server(["weston", "--backend=x11-backend.so", "--use-pixman",
                            "--width=%d" % self.display.width,
                            "--height=%d" % self.display.height, "--no-config",
                            "--idle-time=0"], env, "weston.log")

    def screenshot(self, output=None):
        return self.display.screenshot()

    def key(self, name="space"):
        self.display.key(name)


# Keys by name, for the compositors that take them as kernel key codes
# (linux/input-event-codes.h).
KEY_CODES = {"space": 57, "Escape": 1, "Return": 28, "a": 30, "Shift_L": 42}


class UserClient:
    """A wire.Client of the test's own (module, class, arguments) made and
    called in a process of the compositor's user (client_agent.py)."""

    def __init__(self, compositor, module, name, *arguments):
        self._process = compositor._helper(
            [SYSTEM_PYTHON, os.path.join(HERE, "client_agent.py"), module, name] +
            [json.dumps(a) for a in arguments], "%s.log" % name.lower(),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self._log = os.path.join(compositor.top, "%s.log" % name.lower())
        self._answer(20)

    def _answer(self, deadline):
        line = b""
        if select.select([self._process.stdout], [], [], deadline)[0]:
            line = self._process.stdout.readline()
        if not line:
            with open(self._log, "rb") as f:
                said = f.read().decode(errors="replace")[-2000:]
            raise AssertionError("the test's client gave no answer within %s s: %s" % (deadline, said))
        answer = json.loads(line)
        if "error" in answer:
            raise AssertionError(answer["error"])
        return answer.get("value")

    def call(self, method, *arguments, deadline=30):
        self._process.stdin.write(json.dumps([method] + list(arguments)).encode() + b"\n")
        self._process.stdin.flush()
        return self._answer(deadline)

    def __getattr__(self, method):
        return lambda *arguments: self.call(method, *arguments)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        if self._process.poll() is None:
            self._process.stdin.close()
            self._process.wait(10)


class UserLayer(UserClient):
    """A layer surface of the test's own (layer_client.LayerSurface's
    arguments after the socket), made as the compositor's user."""

    def __init__(self, c, *arguments):
        super().__init__(c, "layer_client", "LayerSurface", os.path.join(c.runtime, c.socket),
                         *arguments)


class Wayfire(Compositor):
    """wayfire 0.7 on wlroots' headless backend with the pixman renderer, one
    output, its configuration the test's own (no plugins: no panel, no
    animation); read, keyed and pointed at with sway's tools, as wlroots'
    screencopy, virtual keyboard and virtual pointer serve both."""

    def __init__(self, width=800, height=600):
        require("wayfire", "grim", "wtype")
        super().__init__()
        self.width, self.height = width, height
        self.pointer = None

    def _begin(self):
        config = os.path.join(self.top, "wayfire.ini")
        with open(config, "w") as f:
            f.write("[core]\nplugins =\nxwayland = false\n\n[output:HEADLESS-1]\nmode = %dx%d\n"
                    % (self.width, self.height))
        env = self.base_env()
        env.update({"WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman",
                    "WLR_LIBINPUT_NO_DEVICES": "1"})
        try:
            self._start_server(["wayfire", "-c", config], env, "wayfire.log")
        except AssertionError as error:
            # wayfire 0.7 gives up at once without a DRM device to render with,
            # even for the pixman renderer (its main asks the backend for one).
            if "Failed to get DRM file descriptor" in str(error):
                raise unittest.SkipTest("wayfire 0.7 cannot start without a DRM device "
                                        "(/dev/dri), which this machine has none of") from None
            raise
        path = os.path.join(self.runtime, self.socket)
        self._programs.append(subprocess.Popen(
            self.as_user(["wtype", "-s", "86400000", "-k", "space"]), env=self.base_env(),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True))
        if not harness.wait_until(lambda: wire.seat_capabilities(path) & wire.SEAT_KEYBOARD, 10):
            raise AssertionError("no keyboard on the seat")
        self.pointer = virtual_pointer.VirtualPointer(path, (self.width, self.height))

    def __exit__(self, *exc):
        if self.pointer is not None:
            self.pointer.close()
        super().__exit__(*exc)

    screenshot = Sway.screenshot
    key = Sway.key

    def click(self):
        self.pointer.move(self.width // 4, self.height // 4)
        self.pointer.click()


class Cage(Compositor):
    """cage, wlroots' kiosk, running a placeholder (sleep) so that it stays,
    with the programs under test started beside it on its one output. On
    wlroots' headless backend (pixman renderer) that output is 1280 x 720 and
    read with grim; given an X server (harness.Display), on its X11 backend in
    a window of that server's size, read from that screen and keyed and
    clicked through that server (xdotool), as cage 0.1.4 offers no virtual
    keyboard or pointer and its headless seat has none.

    The tests take the X11 backend for reading the screen too: cage 0.1.4
    (wlroots 0.15) puts a full-screen buffer of the output's size on the
    output as it is (direct scan-out), and a screencopy (grim) turns that off
    for its frame, which cage then renders with only the damage since it
    last rendered rather than since it last scanned out. A client that
    commits such a buffer and then holds still is read as the output was
    before it mapped (black), and one that damages a strip at a time as
    those strips alone; the same client with a buffer a row short of the
    output, or grim run back to back, reads right."""

    def __init__(self, display=None):
        require("cage")
        if display is None:
            require("grim")
        super().__init__()
        self.display = display
        self.width, self.height = (display.width, display.height) if display else (1280, 720)

    def _begin(self):
        env = self.base_env()
        env["WLR_RENDERER"] = "pixman"
        if self.display is None:
            env.update({"WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1"})
        else:
            env.update({"WLR_BACKENDS": "x11", "DISPLAY": self.display.name})
        self._start_server(["cage", "--", "sleep", "86400"], env, "cage.log")

    def input_missing(self):
        """Why a test cannot send it keys and clicks, or None where it can."""
        if self.display is not None:
            return None
        path = os.path.join(self.runtime, self.socket)
        missing = [i for i in ("zwp_virtual_keyboard_manager_v1", "zwlr_virtual_pointer_manager_v1")
                   if not wire.offered(path, i)]
        if not missing:
            return None
        return "cage's headless seat has no keyboard or pointer, and it offers no %s" % " or ".join(missing)

    def screenshot(self, output=None):
        if self.display is not None:
            return self.display.screenshot()
        return Sway.screenshot(self, output)

    def key(self, name="space"):
        self.display.key(name)

    def click(self):
        self.display.move(self.width // 4, self.height // 4)
        self.display.click()


class KWin(Compositor):
    """kwin_wayland 5.27 on its virtual backend (count outputs of the size
    given, Virtual-0, Virtual-1, ... side by side from the left, drawn with
    llvmpipe), on a session bus of its own; read with its
    org.kde.KWin.ScreenShot2 and keyed and clicked through KDE's fake input
    (virtual_pointer.FakeInput), both of which it grants only to clients it
    trusts: here to every client (its two ..._NO_PERMISSION_CHECKS switches),
    as the compositor is the test's own. Its outputs are enabled, disabled
    and rescaled through KDE's output management (kde_outputs.KdeOutputs, as
    outputs), and its windows listed with a script of the test's own
    (kwin_windows.py). Its screen locker is off but with lockscreen (then
    locked by org.freedesktop.ScreenSaver's Lock on its bus, and never
    unlocked: see unseen.KWinLock)."""

    def __init__(self, width=800, height=600, count=1, lockscreen=False):
        require("kwin_wayland", "dbus-daemon")
        super().__init__()
        self.width, self.height, self.count = width, height, count
        self.lockscreen = lockscreen
        self.input = self.outputs = None

    def _begin(self):
        # The installed binary carries a file capability (to raise its own
        # limits), which a start as another user through setpriv is refused
        # with; a copy has none, and runs.
        binary = os.path.join(self.top, "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), binary)
        self._start_bus()
        env = self.base_env()
        env.update({"KWIN_SCREENSHOT_NO_PERMISSION_CHECKS": "1",
                    "KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1",
                    # Where kwin_windows.py's scripts print what they found.
                    "QT_LOGGING_RULES": "kwin_scripting.debug=true"})
        self._start_server([binary, "--virtual", "--width", str(self.width),
                            "--height", str(self.height), "--output-count", str(self.count)] +
                           ([] if self.lockscreen else ["--no-lockscreen"]) +
                           ["--no-global-shortcuts", "--no-kactivities"], env, "kwin.log")
        self.input = UserClient(self, "virtual_pointer", "FakeInput",
                                os.path.join(self.runtime, self.socket))
        self.outputs = UserClient(self, "kde_outputs", "KdeOutputs",
                                  os.path.join(self.runtime, self.socket))
        self._listed = 0

    def __exit__(self, *exc):
        for client in (self.input, self.outputs):
            if client is not None:
                client.close()
        super().__exit__(*exc)

    def screenshot(self, output=None, cursor=False):
        """The active screen or the output named, with the cursor drawn where kwin shows one."""
        data = self.tool([SYSTEM_PYTHON, os.path.join(HERE, "kwin_screenshot.py")] +
                         (["--cursor"] if cursor else []) + ([output] if output else []))
        return read_ppm(data)

    def views(self):
        """Every window kwin has, each with the name of the enabled output it lies on."""
        self._listed += 1
        tag = "%d" % self._listed
        self.tool([SYSTEM_PYTHON, os.path.join(HERE, "kwin_windows.py"), tag])
        mark = "zarvo-windows %s " % tag

        def printed():
            with open(os.path.join(self.top, "kwin.log"), errors="replace") as f:
                lines = [line for line in f if mark in line]
            return lines[0].split(mark, 1)[1] if lines else None

        found = harness.wait_until(printed, 10)
        if not found:
            raise AssertionError("kwin's script printed no windows: %s" % self.log("kwin.log"))
        areas = {name: (o["position"], [n // o["scale"] for n in o["size"]])
                 for name, o in self.outputs.outputs().items() if o["enabled"]}
        windows = json.loads(found)
        for w in windows:
            middle = (w["x"] + w["width"] / 2, w["y"] + w["height"] / 2)
            w["output"] = next((name for name, ((x, y), (width, height)) in areas.items()
                                if x <= middle[0] < x + width and y <= middle[1] < y + height),
                               None)
        return windows

    def key(self, name="space"):
        self.input.call("key", KEY_CODES[name])

    def click(self):
        self.input.call("move", self.width // 4, self.height // 4)
        self.input.call("click")

    def idle_timeout(self, milliseconds):
        # kwin tells idle timeouts apart by client too.
        return UserClient(self, "idle_watch", "IdleTimeout", os.path.join(self.runtime, self.socket),
                          milliseconds)


class Mutter(Compositor):
    """mutter 43 headless (--headless, one virtual monitor of the size given,
    no XWayland) on a session bus of its own, with a PipeWire of its own
    (pipewire, wireplumber) to carry its screen casts; keyed, clicked and read
    through a remote-desktop session (mutter_remote.py) with a screen cast of
    its monitor tied to it, each frame taken with GStreamer's pipewiresrc."""

    def __init__(self, width=800, height=600):
        require("mutter", "dbus-daemon", "pipewire", "wireplumber", "gst-launch-1.0")
        super().__init__()
        self.width, self.height = width, height
        self._remote = self._node = None

    def _begin(self):
        self._start_bus()
        self._helper(["pipewire"], "pipewire.log")
        if not harness.wait_until(lambda: os.path.exists(os.path.join(self.runtime, "pipewire-0")), 10):
            raise AssertionError("pipewire did not start: %s" % self.log("pipewire.log"))
        self._helper(["wireplumber"], "wireplumber.log")
        self._start_server(["mutter", "--headless", "--virtual-monitor",
                            "%dx%d" % (self.width, self.height), "--no-x11"],
                           self.base_env(), "mutter.log")
        self._remote = self._helper([SYSTEM_PYTHON, os.path.join(HERE, "mutter_remote.py")],
                                    "remote.log", stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        words = self._answer(15)
        if words[:1] != ["node"]:
            raise AssertionError("no screen cast: %s %s" % (words, self.log("remote.log")))
        self._node = int(words[1])
        # mutter makes the session's keyboard and pointer at their first use,
        # and the seat has them only from then on (the event that made them is
        # lost): a shift key and a move make them before any program starts.
        self._command("key %d" % KEY_CODES["Shift_L"])
        self._command("move 0 0")

    def _answer(self, deadline):
        if not select.select([self._remote.stdout], [], [], deadline)[0]:
            return []
        return self._remote.stdout.readline().decode().split()

    def _command(self, line):
        self._remote.stdin.write(line.encode() + b"\n")
        self._remote.stdin.flush()
        if self._answer(10) != ["ok"]:
            raise AssertionError("mutter's remote desktop did not take %r: %s"
                                 % (line, self.log("remote.log")))

    def screenshot(self, output=None):
        # The cast sends a frame to each new reader, and others as the screen changes.
        data = self.tool(["timeout", "10", "gst-launch-1.0", "-q", "pipewiresrc",
                          "path=%d" % self._node, "num-buffers=1", "!", "videoconvert", "!",
                          "video/x-raw,format=RGB,width=%d,height=%d" % (self.width, self.height),
                          "!", "fdsink", "fd=1"])
        if len(data) != self.width * self.height * 3:
            raise AssertionError("the screen cast's frame holds %d bytes" % len(data))
        return self.width, self.height, data

    def key(self, name="space"):
        self._command("key %d" % KEY_CODES[name])

    def click(self):
        self._command("move %d %d" % (self.width // 4, self.height // 4))
        self._command("click")


class SwayInSway(Sway):
    """sway 1.7 on wlroots' Wayland backend, in a headless sway (Sway): each of
    its count outputs (WL-1, WL-2, ...) a window of the outer sway, full screen
    on that one's output of width x height (HEADLESS-1, ...), so that an output
    can be taken away (unplug: its window closed) as the headless backend
    cannot do (sway 1.7 fails to commit its outputs disabled). Everything
    else (swaymsg, screenshots, views, keys) is the inner sway's."""

    def __init__(self, count=2, width=800, height=600):
        super().__init__([(width, height)] * count)
        self.count = count
        self._inner = None

    def __enter__(self):
        super().__enter__()
        try:
            for i in range(1, self.count + 1):
                self.swaymsg("assign", '[title="^wlroots - WL-%d$"]' % i, "output",
                             "HEADLESS-%d" % i)
            self.swaymsg("for_window", '[title="^wlroots - WL-"]', "fullscreen", "enable")
            config = os.path.join(self.top, "inner.conf")
            with open(config, "w") as f:
                f.write("xwayland disable\n")
            env = self.base_env()
            env.update({"WLR_BACKENDS": "wayland", "WLR_RENDERER": "pixman",
                        "WLR_WL_OUTPUTS": str(self.count),
                        "SWAYSOCK": os.path.join(self.runtime, "inner-ipc.sock")})
            outer, before = self.socket, set(os.listdir(self.runtime))
            log = open(os.path.join(self.top, "inner.log"), "wb")
            self._inner = subprocess.Popen(self.as_user(["sway", "-c", config]), env=env,
                                           stdin=subprocess.DEVNULL, stdout=log,
                                           stderr=subprocess.STDOUT, start_new_session=True)
            log.close()
            self._programs.append(self._inner)

            def listening():
                names = [n for n in set(os.listdir(self.runtime)) - before
                         if n.startswith("wayland-") and not n.endswith(".lock")]
                ready = names and os.path.exists(self.ipc_socket())
                return names[0] if ready else None

            found = harness.wait_until(listening, 30)
            if not found:
                raise AssertionError("the inner sway did not start: %s" % self.log("inner.log"))
            self._outer = outer
            self.socket = found

            def placed():
                outputs = json.loads(self.swaymsg("-t", "get_outputs"))
                return len(outputs) == self.count and all(
                    (o["rect"]["width"], o["rect"]["height"]) == self.outputs[0][:2]
                    for o in outputs)

            if not harness.wait_until(placed, 10):
                raise AssertionError("the inner sway's outputs are %s"
                                     % self.swaymsg("-t", "get_outputs"))
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def ipc_socket(self):
        if self._inner is None:
            return super().ipc_socket()
        return os.path.join(self.runtime, "inner-ipc.sock")

    def unplug(self, name):
        """The inner sway's output name taken away: its window in the outer one closed."""
        inner = self.socket
        self.socket = self._outer
        self._inner, kept = None, self._inner
        try:
            self.swaymsg('[title="^wlroots - %s$"]' % name, "kill")
        finally:
            self._inner, self.socket = kept, inner
