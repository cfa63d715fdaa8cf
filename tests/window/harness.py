"""A private X server and the zarvo program on it, for the real-window tests.

    with harness.Display(800, 600) as d:          # Xvfb of its own, killed at the end
        show = d.start(binary)                    # DISPLAY set; stdout/stderr captured
        d.start([binary, "-root"], {"X": None})   # the environment without X
        d.wait_for(lambda: d.pixel(400, 300) != (0, 0, 0), 10)
        d.key("space"); d.click()                 # xdotool
        status = d.wait_exit(show, 5)             # exit status, or AssertionError
        out, err = d.output(show)                 # what the program printed
        d.pointer()                               # (x, y)
        shot = d.wait_for_screen(lambda s: d.pixel(20, 301, s) != (0, 0, 0), 10)
        d.keep()                                  # the server's state kept past the program's exit

    if __name__ == "__main__":
        harness.main()                            # unittest.main, skips told apart

A test script gets the program's path as sys.argv[1] (see binary()).
Xvfb starts with the pointer at the centre: move it away before checking
that the program put it back there. The program's single-copy lock is one
for each user and display, so tests on servers of their own running side by
side do not see each other's copy as already running; programs started on
one Display also share a private XDG_RUNTIME_DIR, which the lock ignores.
Screenshots come from ImageMagick's import as raw RGB bytes.

A Display's X server resets when its last client leaves, as a session's
server does: the pointer goes back to the centre and every setting made on
it (resources, modes, keys held) is lost, and while it resets it turns
connections away. Display(reset=False) starts one that does not. The test's
own tools are run again when turned away; a program is started either as a
fresh server's first client (start() returns once it is connected) or with
a client of the test's own kept connected (keep()), as is every case of
side_by_side; a test that judges what the program left behind once it has
ended (the pointer at the centre) keeps one too, and pointer() refuses to
answer where the server may have reset since.

Cases of a table can run side by side (side_by_side()), several servers at a
time, each server taking one case after another and cleared between them.
An X server or tool that is not installed skips the test that needs it, and
main() ends a script whose every test was skipped with status SKIPPED, which
CTest is told to show as a skip.
"""

import concurrent.futures
import os
import queue
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

SKIPPED = 77  # the exit status of a script whose every test was skipped


def binary():
    """The program under test: the first argument of the test script."""
    if len(sys.argv) < 2:
        raise SystemExit("usage: %s <path-to-zarvo>" % sys.argv[0])
    path = os.path.abspath(sys.argv.pop(1))  # the rest is left to unittest
    return path


# The lowest display number a Display takes.
FIRST_DISPLAY = 100

# Whether a Display resets when its last client leaves, unless told otherwise.
RESETS = True


def wait_until(condition, deadline, step=0.05):
    """Polls condition() until it is true (returns its value) or deadline seconds
    pass; then returns its value once more, or raises what it raises then. Until
    then an error counts as not yet: a tool asking about a window that went
    away, a screenshot of a screen changing size. An AssertionError is a
    judgement, not a question, and goes out at once."""
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        try:
            value = condition()
        except AssertionError:
            raise
        except Exception:
            value = None
        if value:
            return value
        time.sleep(step)
    return condition()


# How long a test watches for something that must not happen (the show ending
# of a pointer's movement, a signal it ignores): well over the time the show
# takes to end of what does end it (test_ending.py prints those, tens of
# milliseconds), so that an end it should not have made would have come.
ABSENCE = 1.0


def stays_running(process, after, seconds=ABSENCE):
    """True when process is still running seconds after now: a bounded
    absence, watched throughout so that an end fails at once, with the bound
    printed, as such a test can only say how long it looked."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if process.poll() is not None:
            print("ended within %.1f s of %s" % (seconds, after), file=sys.stderr)
            return False
        time.sleep(0.01)
    print("still running %.1f s after %s" % (seconds, after), file=sys.stderr)
    return process.poll() is None


# What X clients say when a server turns their connection away or drops it.
_TURNED_AWAY = re.compile(r"open display|open X server|connection to .* broken|XIO", re.I)


# The program's sound module, which it looks for beside itself first.
SOUND_MODULE = "zarvo-sound.so"


def copy_program(source, target, module=True):
    """A copy of the program at target, with its sound module beside it where the
    source has one (unless module is False), written by cp in a process of its own:
    never open for writing in this one, where a child that another thread
    forks meanwhile (the lanes of side_by_side start programs) would hold it
    open for a moment, and starting the copy then fails with ETXTBSY."""
    copies = [(source, target)]
    beside = os.path.join(os.path.dirname(os.path.realpath(source)), SOUND_MODULE)
    if module and os.path.exists(beside):
        copies.append((beside, os.path.join(os.path.dirname(target), SOUND_MODULE)))
    for origin, copy in copies:
        # A file in place is unlinked first, never rewritten under a program that maps it.
        done = subprocess.run(["cp", "--preserve=mode", "--remove-destination", origin, copy],
                              stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=60)
        if done.returncode != 0:
            raise RuntimeError("cannot copy %s: %s" % (origin, done.stderr.decode(errors="replace")))


def write_executable(path, text):
    """A script at path, written as copy_program writes, for the same reason."""
    done = subprocess.run(["sh", "-c", 'cat > "$1" && chmod 755 "$1"', "sh", path],
                          input=text.encode(), capture_output=True, timeout=60)
    if done.returncode != 0:
        raise RuntimeError("cannot write %s: %s" % (path, done.stderr.decode(errors="replace")))


# Deadlines for what must merely come, not come fast: a program's end, a
# screen that shows what is waited for. Long against any load on the machine,
# short against a hang; how fast things came is what the tests print.
ENDS = 10


def sent(process):
    """The bytes the process has written so far, or None once it has ended. A
    show writes nothing but its X requests (no sound file, no session bus):
    it sends at each present while it draws and nothing while it pauses, so
    its phases can be told apart where nothing of them is to be seen (the
    off-screen part of a window larger than the screen)."""
    try:
        with open("/proc/%d/io" % process.pid) as f:
            for line in f:
                if line.startswith("wchar:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


# A gap in a process's writes this long is a pause, not the time between two presents.
QUIET = 0.2


def wait_for_quiet(process, seconds, deadline=30):
    """True once the process, having written something, has then written
    nothing for seconds in a row (a pause of the show); False if it ends or
    deadline seconds pass first."""
    end = time.monotonic() + deadline
    last, since = sent(process), time.monotonic()
    while time.monotonic() < end:
        time.sleep(0.005)
        now = sent(process)
        if now is None:
            return False
        if now != last or now == 0:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= seconds:
            return True
    return False


def wait_for_sending(process, lasting=0.0, deadline=30):
    """True once the process has been sending for lasting seconds: writing
    again, with no gap of QUIET or more since it began (a drawing presents
    about 30 times a second); False if it ends or deadline seconds pass first."""
    end = time.monotonic() + deadline
    last = sent(process)
    began = latest = None
    while time.monotonic() < end:
        now = sent(process)
        if now is None or last is None:
            return False
        moment = time.monotonic()
        if now != last:
            if began is None or moment - latest >= QUIET:
                began = moment
            last, latest = now, moment
        if began is not None and moment - latest < QUIET and moment - began >= lasting:
            return True
        time.sleep(0.002)
    return False


def bytes_written(path):
    """The size of a file a program writes (SDL's file-writing audio driver's, say); 0 until it exists."""
    return os.path.getsize(path) if os.path.exists(path) else 0


def cpu_seconds(pid):
    """The CPU time, user and system, that process pid has used so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def _run_tool(args, **kwargs):
    try:
        return subprocess.run(args, **kwargs)
    except FileNotFoundError:
        raise unittest.SkipTest("%s is not installed" % args[0]) from None


# A test runner started in the background may ignore SIGINT or SIGQUIT (a
# shell does, for what it starts in the background), and an ignored signal
# stays ignored across exec: the program must get it. A handler goes
# back to the default across exec, so the test takes the signals itself; a
# preexec_fn resetting them in each child would not be safe beside the threads
# of side_by_side, and is left for where the test cannot take them.
_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT)


def _default_signals():
    for number in _SIGNALS:
        signal.signal(number, signal.SIG_DFL)


def _signals_ignored():
    return any(signal.getsignal(number) == signal.SIG_IGN for number in _SIGNALS)


if _signals_ignored() and threading.current_thread() is threading.main_thread():
    if signal.getsignal(signal.SIGINT) == signal.SIG_IGN:
        signal.signal(signal.SIGINT, signal.default_int_handler)
    for _number in _SIGNALS[1:]:
        if signal.getsignal(_number) == signal.SIG_IGN:
            signal.signal(_number, signal.SIG_DFL)


class UnusedDisplay:
    """A display number that no X server takes while this is held, for a name
    with nothing at it: the lock file X servers make for the number they serve
    (/tmp/.XN-lock, holding this process's id), which each of them respects.

        with harness.UnusedDisplay() as unused:
            unused.name                           # ":N"
    """

    def __enter__(self):
        for number in range(1000, 60000):
            if os.path.exists("/tmp/.X11-unix/X%d" % number):
                continue
            path = "/tmp/.X%d-lock" % number
            try:
                fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
            except FileExistsError:
                continue
            try:
                os.write(fd, b"%10d\n" % os.getpid())
            finally:
                os.close(fd)
            self.number, self._path, self.name = number, path, ":%d" % number
            return self
        raise RuntimeError("no display number free")

    def __exit__(self, *exc):
        os.remove(self._path)
        return False


class Display:
    """An Xvfb server on a free display number, width x height x depth."""

    def __init__(self, width=800, height=600, depth=24, reset=None):
        self.width, self.height, self.depth = width, height, depth
        self.reset = RESETS if reset is None else reset
        self.name = None
        self._server = None
        self._programs = []
        self._kept = None  # the process keep() holds the server with
        self._input = None  # a connection of the test's own for keys, made while kept
        self._used = False  # whether any client has connected to the server yet
        self.runtime_dir = None

    # --- the server ---------------------------------------------------------

    def __enter__(self):
        self.start_server(["Xvfb", "-screen", "0",
                           "%dx%dx%d" % (self.width, self.height, self.depth),
                           "-nolisten", "tcp"] + self.reset_option())
        return self

    def reset_option(self):
        """What the server is told so that it resets, or not, as this Display should."""
        return [] if self.reset else ["-noreset"]

    def start_server(self, argv):
        """Starts the X server argv on a free display number from FIRST_DISPLAY
        up, told to name it on a pipe once it is ready. A number taken
        meanwhile makes the server end at once: the next is tried. Numbers
        below are left to other servers (XWayland takes one of the first 33
        or none, and a desktop's own display is among them)."""
        if shutil.which(argv[0]) is None:
            raise unittest.SkipTest("%s is not installed" % argv[0])
        self.runtime_dir = tempfile.mkdtemp(prefix="zarvo-test-")
        try:
            tried, candidate, number = 0, FIRST_DISPLAY, None
            while number is None:
                if tried == 200:
                    raise RuntimeError("%s did not start on any of %d display numbers"
                                       % (argv[0], tried))
                if not (os.path.exists("/tmp/.X%d-lock" % candidate) or
                        os.path.exists("/tmp/.X11-unix/X%d" % candidate)):
                    tried += 1
                    number = self._try_server(argv, candidate)
                candidate += 1
        except BaseException:
            self.__exit__(None, None, None)
            raise
        self.name = ":" + number

    def _try_server(self, argv, candidate):
        """The server argv started as display candidate: its number once it is
        ready, or None if it ended first (the number was taken)."""
        read_end, write_end = os.pipe()
        try:
            self._server = subprocess.Popen(
                [argv[0], ":%d" % candidate] + argv[1:] + ["-displayfd", str(write_end)],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL)
            os.close(write_end)
            write_end = -1
            number = b""
            end = time.monotonic() + 30
            while not number.endswith(b"\n"):
                ready, _, _ = select.select([read_end], [], [], max(0.0, end - time.monotonic()))
                chunk = os.read(read_end, 16) if ready else b""
                if not chunk:
                    if ready and self._server.wait(30) is not None:
                        self._server = None
                        return None
                    raise RuntimeError("%s did not start" % argv[0])
                number += chunk
            return number.decode().strip()
        finally:
            os.close(read_end)
            if write_end >= 0:
                os.close(write_end)

    def __exit__(self, *exc):
        self._end_programs()
        self._let_go()
        if self._server is not None and self._server.poll() is None:
            self._server.terminate()
            try:
                self._server.wait(10)
            except subprocess.TimeoutExpired:
                self._server.kill()
                self._server.wait()
        if self.runtime_dir is not None:
            shutil.rmtree(self.runtime_dir, ignore_errors=True)
        return False

    def _end_programs(self):
        """Every program started here ended, killed if still running, its output files closed."""
        for program in self._programs:
            if program.poll() is None:
                program.kill()
            program.wait()
            for f in program.captured:
                f.close()

    @property
    def server_pid(self):
        return self._server.pid

    def kill_server(self):
        """Kills the X server at once, as when a display goes away under its clients."""
        self._server.kill()
        self._server.wait()

    def keep(self):
        """Keeps a client of the test's own connected until the display is
        cleared or closed: the server does not reset when the program leaves,
        and what it left (the pointer's place) can still be seen. The client is
        a process (xprop waiting on a property), started again if the server
        turned it away as it reset: a connection of this process dropped that
        way would end it."""
        if self._kept is not None:
            return
        self._used = True
        end = time.monotonic() + ENDS
        while True:
            keeper = subprocess.Popen(["xprop", "-root", "-spy", "ZARVO_TEST_KEEP"], env=self.env(),
                                      stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                      stderr=subprocess.DEVNULL)
            # It prints once it is connected, then waits on the property for ever.
            ready, _, _ = select.select([keeper.stdout], [], [], ENDS)
            if ready and os.read(keeper.stdout.fileno(), 256) and keeper.poll() is None:
                self._kept = keeper
                return
            keeper.kill()
            keeper.wait()
            keeper.stdout.close()
            if time.monotonic() > end or self._server.poll() is not None:
                raise RuntimeError("no client stays connected to %s" % self.name)
            time.sleep(0.02)

    def _let_go(self):
        if self._input is not None:
            self._input.close()
            self._input = None
        if self._kept is not None:
            self._kept.kill()
            self._kept.wait()
            self._kept.stdout.close()
            self._kept = None

    def clear(self):
        """Readies the display for another case: every program started here
        ended (killed if still running), no window mapped, the runtime folder
        empty, and the pointer in a corner, away from the centre where the
        program puts it back. False if that cannot be (the server is gone or a
        window stays), and the display is no good for another case. Anything
        else a case changes on the server stays: its resources, keys held down."""
        self._end_programs()
        self._programs = []
        self._let_go()
        for name in os.listdir(self.runtime_dir):
            path = os.path.join(self.runtime_dir, name)
            if os.path.isdir(path) and not os.path.islink(path):
                shutil.rmtree(path)
            else:
                os.remove(path)
        if self._server.poll() is not None or not wait_until(lambda: not self.windows(), 5, 0.1):
            return False
        self.move(0, 0)
        return True

    def env(self, extra=None):
        """The environment for a program on this display: extra's values added,
        and its names whose value is None taken away."""
        # The user's settings folder is one of the test's own, empty unless a test fills it:
        # a sound file the machine's user keeps there plays in no test.
        env = dict(os.environ, DISPLAY=self.name, XDG_RUNTIME_DIR=self.runtime_dir,
                   XDG_CONFIG_HOME=os.path.join(self.runtime_dir, "config"))
        for name, value in (extra or {}).items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        return env

    def tool(self, *args, check=True):
        """Runs an X client (xdotool, xwininfo, ...) on this display; its stdout as text."""
        done = self._run_client(list(args), stderr=subprocess.PIPE)
        if check and done.returncode != 0:
            raise RuntimeError("%s failed: %s" % (" ".join(args), done.stderr.decode(errors="replace")))
        return done.stdout.decode(errors="replace")

    def _run_client(self, args, stderr):
        """Runs an X client of the test's own to its end. A server that resets
        refuses connections while it does (and drops one taken as it begins):
        a client turned away then, the server still running, is run again
        once it is through, as long as ENDS allows."""
        self._used = True
        end = time.monotonic() + ENDS
        while True:
            done = _run_tool(args, env=self.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             timeout=30)
            turned_away = (done.returncode != 0 and self.reset and self._server.poll() is None and
                           _TURNED_AWAY.search(done.stderr.decode(errors="replace")))
            if not turned_away or time.monotonic() > end:
                return done
            time.sleep(0.02)

    # --- the program --------------------------------------------------------

    def start(self, program, env=None, cwd=None):
        """Starts program (a path or an argument list) on this display; stdout
        and stderr go to files. On a server that resets and that the test has
        used, a client of the test's own is kept (keep()) first: the server may
        be resetting as the last of the test's clients left, and a program that
        connects meanwhile is turned away. On a fresh one the program is the
        first client, and start returns once it is connected."""
        lone = self.reset and self._kept is None
        if lone and self._used:
            self.keep()
            lone = False
        before = self.clients() if lone else 0
        self._used = True
        args = [program] if isinstance(program, str) else list(program)
        out, err = tempfile.TemporaryFile(), tempfile.TemporaryFile()
        process = subprocess.Popen(args, env=self.env(env), cwd=cwd, stdin=subprocess.DEVNULL,
                                   stdout=out, stderr=err,
                                   preexec_fn=_default_signals if _signals_ignored() else None)
        process.captured = (out, err)
        self._programs.append(process)
        if lone:
            # The first client of a fresh server: until it is connected, a tool
            # of the test's own that came and went would reset the server
            # under it. Back once it is, or once it has ended.
            wait_until(lambda: process.poll() is not None or self.clients() > before, ENDS, 0.002)
        return process

    def clients(self):
        """How many clients are connected to the server through its local sockets."""
        paths = ("@/tmp/.X11-unix/X%s" % self.name[1:], "/tmp/.X11-unix/X%s" % self.name[1:])
        count = 0
        with open("/proc/net/unix") as f:
            next(f)
            for line in f:
                fields = line.split()
                # The fields: Num RefCount Protocol Flags Type St Inode Path; St 03 is connected.
                count += len(fields) >= 8 and fields[5] == "03" and fields[7] in paths
        return count

    def wait_exit(self, process, deadline):
        """The exit status once process ends; fails the test if it runs past deadline seconds."""
        try:
            return process.wait(deadline)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not end within %.1f s" % deadline) from None

    @staticmethod
    def output(process):
        """(stdout, stderr) of a process started here, as text, once it has ended."""
        texts = []
        for f in process.captured:
            f.seek(0)
            texts.append(f.read().decode(errors="replace"))
        return tuple(texts)

    @staticmethod
    def signal(process, number=signal.SIGTERM):
        process.send_signal(number)

    # --- looking and touching -----------------------------------------------

    def screenshot(self):
        """(width, height, bytes): the whole screen as 8-bit RGB triples, row by row."""
        done = self._run_client(["import", "-window", "root", "-depth", "8", "rgb:-"],
                                stderr=subprocess.PIPE)
        if done.returncode != 0:
            raise RuntimeError("import failed: %s" % done.stderr.decode(errors="replace"))
        data = done.stdout
        if len(data) != self.width * self.height * 3:
            raise RuntimeError("screenshot holds %d bytes" % len(data))
        return self.width, self.height, data

    def pixel(self, x, y, shot=None):
        """(r, g, b) at (x, y), from shot or from a fresh screenshot."""
        width, _, data = shot or self.screenshot()
        i = (y * width + x) * 3
        return tuple(data[i:i + 3])

    def pointer(self):
        """(x, y) of the pointer on the screen. Where the server may have reset
        since the program left (nothing of the test's own kept), the place the
        program left it in is lost: that is refused rather than answered with
        the centre a reset puts it at."""
        if self.reset and self._kept is None and not any(p.poll() is None for p in self._programs):
            raise RuntimeError("the server may have reset: keep() it to see where the pointer was left")
        fields = dict(part.split(":") for part in self.tool("xdotool", "getmouselocation").split())
        return int(fields["x"]), int(fields["y"])

    def move(self, x, y):
        self.tool("xdotool", "mousemove", str(x), str(y))

    def key(self, name="space"):
        self.tool("xdotool", "key", name)

    def press(self, name="space"):
        """A key pressed at once through a connection of the test's own, made
        while keep() holds the server (xwindows.Client.press)."""
        self.keep()
        if self._input is None:
            import xwindows
            self._input = xwindows.Client(self.name)
        self._input.press(name)

    def click(self, button=1):
        self.tool("xdotool", "click", str(button))

    def mapped(self):
        """{id: (x, y, width, height)} of the mapped windows on the screen, top-level
        ones of any client (xwininfo -root -children), each asked about once: a
        window that goes away meanwhile (the program makes its window anew after a
        change of screen size) is left out, not asked about again."""
        found = {}
        for line in self.tool("xwininfo", "-root", "-children").splitlines():
            line = line.strip()
            if line.startswith("0x"):
                window = line.split()[0]
                info = self.tool("xwininfo", "-id", window, check=False)
                if "Map State: IsViewable" in info:
                    found[window] = _geometry(info)
        return found

    def windows(self):
        """Ids of the mapped windows on the screen (see mapped())."""
        return list(self.mapped())

    def geometry(self, window):
        """(x, y, width, height) of a window, from xwininfo."""
        return _geometry(self.tool("xwininfo", "-id", window))

    def wait_for_window(self, deadline=10):
        """The id of the first window to be mapped; fails the test if none is within deadline seconds."""
        shown = wait_until(self.windows, deadline, 0.1)
        if not shown:
            ended = ["status %s, %r" % (p.returncode, self.output(p)[1][-300:])
                     for p in self._programs if p.poll() is not None]
            raise AssertionError("no window appeared within %.1f s%s" % (
                deadline, "; ended: " + "; ".join(ended) if ended else ""))
        return shown[0]

    def wait_for_windows(self, count, deadline=10):
        """The ids of the mapped windows once there are count of them; None if not within deadline seconds."""
        def shown():
            ids = self.windows()
            return ids if len(ids) == count else None
        return wait_until(shown, deadline, 0.1)

    def wait_for(self, condition, deadline, step=0.05):
        return wait_until(condition, deadline, step)

    def wait_for_screen(self, predicate, deadline, step=0.1):
        """The first screenshot, of one taken every step seconds, for which
        predicate(shot) is true; None if none is within deadline seconds."""
        def look():
            shot = self.screenshot()
            return shot if predicate(shot) else None
        return wait_until(look, deadline, step)


def _geometry(info):
    """(x, y, width, height) from what xwininfo says of a window."""
    values = {}
    for line in info.splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
            int(values["Width"]), int(values["Height"]))


def side_by_side(test, cases, run, lanes=4, display=None):
    """Runs run(d, **case) for each case (a dict) of a table, up to lanes of
    them at once, and reports each as test.subTest(**case), in order.

    With display None the cases share up to lanes Displays of 800 x 600, each
    taking one case after another, cleared between them (Display.clear); one
    that cannot be cleared is closed and another started. Otherwise
    display(case) gives a Display, not yet entered, for that case alone."""
    cases = list(cases)
    spare = queue.SimpleQueue()  # shared displays, cleared and not in use
    made = []

    def shared(case):
        try:
            d = spare.get_nowait()
        except queue.Empty:
            d = Display(800, 600)
            made.append(d)
            d.__enter__()
        try:
            # Kept from the case's start: a case that follows another on a
            # server that resets would meet the reset its clearing began.
            if d.reset:
                d.keep()
            run(d, **case)
        finally:
            try:
                cleared = d.clear()
            except Exception:  # the case's own outcome is the one to report
                cleared = False
            if cleared:
                spare.put(d)
            else:
                d.__exit__(None, None, None)

    def alone(case):
        with display(case) as d:
            run(d, **case)

    def outcome(case):
        try:
            (shared if display is None else alone)(case)
        except BaseException as error:  # reported by the main thread, in the case's subtest
            return error
        return None

    try:
        with concurrent.futures.ThreadPoolExecutor(lanes) as pool:
            futures = [pool.submit(outcome, case) for case in cases]
            for case, future in zip(cases, futures):
                error = future.result()
                with test.subTest(**case):
                    if error is not None:
                        raise error
    finally:
        for d in made:
            d.__exit__(None, None, None)


class _Result(unittest.TextTestResult):
    """The usual text result, counting what passed, subtests too."""
    passed = 0

    def addSuccess(self, test):
        super().addSuccess(test)
        self.passed += 1

    def addSubTest(self, test, subtest, err):
        super().addSubTest(test, subtest, err)
        if err is None:
            self.passed += 1


class _Runner(unittest.TextTestRunner):
    resultclass = _Result



def preload_library(name, folder):
    """preload/NAME.c built into folder as a library to preload into the
    program (LD_PRELOAD); the test is skipped without a C compiler."""
    compiler = shutil.which("cc") or shutil.which("gcc")
    if compiler is None:
        raise unittest.SkipTest("no C compiler for the preload library")
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "preload", name + ".c")
    library = os.path.join(folder, name + ".so")
    subprocess.run([compiler, "-shared", "-fPIC", "-O2", "-o", library, source, "-ldl"],
                   check=True)
    return library


def main(verbosity=2):
    """unittest.main for a test script, its exit status one CTest tells apart:
    1 when anything failed, SKIPPED when nothing passed and something was
    skipped (a tool or server missing), else 0. The skips are listed last."""
    result = unittest.main(testRunner=_Runner, verbosity=verbosity, exit=False).result
    for test, reason in result.skipped:
        print("skipped: %s: %s" % (test, reason), file=sys.stderr)
    if not result.wasSuccessful():
        sys.exit(1)
    if result.passed == 0:
        if not result.skipped:
            print("no test ran", file=sys.stderr)
        sys.exit(SKIPPED if result.skipped else 1)
    sys.exit(0)
