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
import virtual_pointer  # noqa: E402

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

    def base_env(self):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home,
               "XDG_RUNTIME_DIR": self.runtime, "LANG": "C.UTF-8",
               # No sound card is wanted: the sound loads nothing without a file anyway.
               "SDL_AUDIODRIVER": "dummy"}
        if self.socket:
            env["WAYLAND_DISPLAY"] = self.socket
        return env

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
            self.__exit__(None, None, None)
            raise AssertionError("%s did not start: %s" % (argv[0], self.log(log)))
        self.socket = found

    def log(self, name):
        with open(os.path.join(self.top, name), "rb") as f:
            return f.read().decode(errors="replace")[-2000:]

    def __exit__(self, *exc):
        for process in self._programs:
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        if self._server is not None and self._server.poll() is None:
            os.killpg(self._server.pid, signal.SIGTERM)
            try:
                self._server.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self._server.pid, signal.SIGKILL)
                self._server.wait()
        shutil.rmtree(self.top, ignore_errors=True)

    # --- programs on it -------------------------------------------------------

    def start(self, program, env=None):
        """Starts program (a path or argv) on the compositor, with no X display."""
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
                                   stdout=out, stderr=err, start_new_session=True)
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

    def tool(self, argv, check=True, timeout=30, cwd=None):
        """Runs a client tool on the compositor as its user; its stdout as bytes."""
        require(argv[0])
        done = subprocess.run(self.as_user(argv), env=self.base_env(), stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=timeout, cwd=cwd)
        if check and done.returncode != 0:
            raise AssertionError("%s failed: %s" % (" ".join(argv), done.stderr.decode()))
        return done.stdout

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

    def __enter__(self):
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
        return self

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

    def __enter__(self):
        self._start_server(["weston", "--backend=headless-backend.so", "--use-pixman",
                            "--width=%d" % self.width, "--height=%d" % self.height,
                            "--no-config", "--idle-time=0", "--debug"], self.base_env(),
                           "weston.log")
        return self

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

    def __enter__(self):
        env = self.base_env()
        env["DISPLAY"] = self.display.name
        self._start_server(["weston", "--backend=x11-backend.so", "--use-pixman",
                            "--width=%d" % self.display.width,
                            "--height=%d" % self.display.height, "--no-config",
                            "--idle-time=0"], env, "weston.log")
        return self

    def screenshot(self, output=None):
        return self.display.screenshot()

    def key(self, name="space"):
        self.display.key(name)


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
