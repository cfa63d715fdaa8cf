"""Ways to take the show out of sight on a compositor and bring it back, and
what the program does meanwhile, read from /proc:

    with compositor as c, unseen.SwayLock(c) as way:   # WAYS has them all
        show = c.start([ZARVO] + way.arguments)
        way.hide()
        before = unseen.Counters(c.running(ZARVO))
        ...
        spent = unseen.Counters(c.running(ZARVO)) - before   # .cpu (s), .wakeups
        way.reveal()                                         # where way.reveals

Each way is one a compositor has for real and hides the show's kind of
surface: a lock over the full-screen show (on the overlay where layer-shell
is offered: a window minimised or a workspace left hides no overlay), and a
full-screen window over -root's show on the background. A compositor that
goes on calling back for frames of a surface it does not show leaves the
program no way to know: sway 1.7 does for the background under a window
that covers the output but is not full screen, so that is not among them.
The headless outputs the tests run on cannot be powered off (sway 1.7 fails
to commit a headless output off; kwin's virtual outputs say they have no
DPMS), so that way is not among them either.
"""

import os
import signal
import time

import compositors
import harness
import shows


class Counters:
    """What processes have spent so far, all their threads told: time on a
    CPU (schedstat, in seconds) and wake-ups (voluntary context switches:
    each a sleep that ended). What they send the compositor /proc does not
    count (sendmsg is not a write): a process that does not wake sends
    nothing."""

    def __init__(self, pids, cpu=None, wakeups=None):
        pids = [pids] if isinstance(pids, int) else list(pids)
        if cpu is None:
            cpu = wakeups = 0
            for pid in pids:
                try:
                    tasks = os.listdir("/proc/%d/task" % pid)
                except OSError:
                    continue  # a process that ended meanwhile
                for task in tasks:
                    try:
                        with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                            cpu += int(f.read().split()[0]) / 1e9
                        with open("/proc/%d/task/%s/status" % (pid, task)) as f:
                            for line in f:
                                if line.startswith("voluntary_ctxt_switches:"):
                                    wakeups += int(line.split()[1])
                    except OSError:
                        pass  # a thread that ended meanwhile
        self.pids, self.cpu, self.wakeups = pids, cpu, wakeups

    def __sub__(self, other):
        return Counters(self.pids, self.cpu - other.cpu, self.wakeups - other.wakeups)


def settled(pids, quiet, deadline):
    """True once the processes have not woken for quiet seconds in a row;
    False if deadline seconds pass first."""
    last = [Counters(pids), time.monotonic()]

    def still():
        now = Counters(pids)
        if now.wakeups != last[0].wakeups:
            last[:] = [now, time.monotonic()]
        return time.monotonic() - last[1] >= quiet

    return harness.wait_until(still, deadline, 0.1)


class Way:
    name = ""
    compositor_name = ""
    arguments = []  # the show's, after the program's path
    ended_by_sigterm = 0  # its status once SIGTERM ends it
    reveals = True
    shown_on = None  # the output the show is on, where there are several

    def __init__(self, compositor):
        self.c = compositor

    @staticmethod
    def compositor():
        raise NotImplementedError

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        pass


class SwayLock(Way):
    """swaylock 1.7.2 over the full-screen show on sway's overlay, in one
    colour on every output (the show's and the one it covers); SIGUSR1
    unlocks it. -d has it say when it is asked to check a password."""

    name = "a lock over it (swaylock)"
    compositor_name = "sway 1.7"
    shown_on = "HEADLESS-1"
    COLOUR = b"\x10\x20\x30"

    def __init__(self, compositor):
        super().__init__(compositor)
        self.locker = None

    @staticmethod
    def compositor():
        return compositors.Sway([(800, 600), (640, 480)])

    def hide(self):
        self.locker = self.c.start(["swaylock", "-d", "--color", self.COLOUR.hex()])
        for i in range(len(self.c.outputs)):
            output = "HEADLESS-%d" % (i + 1)
            locked = self.c.wait_for_screen(lambda s: s[2][-3:] == self.COLOUR and
                                            not shows.has_title(s), 10, output=output)
            if locked is None:
                raise AssertionError("no lock came over %s: %s"
                                     % (output, self.c.output(self.locker)))

    def asked_to_check(self):
        return "received pw check request" in self.c.output(self.locker)[1]

    def reveal(self):
        os.kill(self.locker.pid, signal.SIGUSR1)
        self.c.wait_exit(self.locker, 10)
        self.locker = None

    def __exit__(self, *exc):
        if self.locker is not None and self.locker.poll() is None:
            os.kill(self.locker.pid, signal.SIGUSR1)


class SwayFullScreenWindow(Way):
    """-root's show on sway's background, a window (weston-flower) made full
    screen over it, then closed. sway 1.7 shows nothing of the layers below a
    full-screen window and calls back for none of their frames."""

    name = "a full-screen window over -root"
    compositor_name = "sway 1.7"
    arguments = ["-root"]
    ended_by_sigterm = -signal.SIGTERM  # a display mode dies of it

    def __init__(self, compositor):
        super().__init__(compositor)
        self.window = None

    @staticmethod
    def compositor():
        return compositors.Sway([(800, 600)])

    def hide(self):
        self.window = self.c.start(["weston-flower"])
        if not harness.wait_until(
                lambda: [v for v in self.c.views() if v.get("pid") == self.window.pid], 10):
            raise AssertionError("no window: %s" % (self.c.output(self.window),))
        self.c.swaymsg("[pid=%d]" % self.window.pid, "fullscreen", "enable")
        if not harness.wait_until(lambda: [v for v in self.c.views() if v.get("pid") ==
                                           self.window.pid and v.get("fullscreen_mode") == 1], 10):
            raise AssertionError("the window did not go full screen")

    def reveal(self):
        os.kill(self.window.pid, signal.SIGTERM)
        self.c.wait_exit(self.window, 10)
        self.window = None


class KWinLock(Way):
    """kwin_wayland 5.27's own screen locker (its lockscreen on), locked by
    org.freedesktop.ScreenSaver's Lock on its session bus: it then shows
    none of the other windows and calls back for none of their frames, the
    overlay's included. It is never unlocked: only its greeter
    (kscreenlocker_greet) unlocks, which needs Qt's Wayland platform and
    Plasma's QML, and lacking them it only crashes, the screen staying
    locked. Screenshots wait for the unlock: the lock is read from the bus."""

    name = "its screen locker (kwin)"
    compositor_name = "kwin_wayland 5.27"
    reveals = False

    @staticmethod
    def compositor():
        return compositors.KWin(800, 600, lockscreen=True)

    def _call(self, method):
        return self.c.tool(["gdbus", "call", "--session", "--dest", "org.freedesktop.ScreenSaver",
                            "--object-path", "/ScreenSaver", "--method",
                            "org.freedesktop.ScreenSaver." + method]).decode()

    def hide(self):
        self._call("Lock")
        if not harness.wait_until(lambda: "true" in self._call("GetActive"), 10):
            raise AssertionError("kwin did not lock: %s" % self.c.log("kwin.log"))


WAYS = [SwayLock, SwayFullScreenWindow, KWinLock]
