"""Ways to take the show out of sight on a compositor and bring it back, and
what a program does meanwhile, read from /proc:

    with unseen.SwayLock(c) as way:        # swaylock over it; SwayWorkspace, KWinMinimised
        way.hide()
        before = unseen.Counters(show.pid)
        ...
        spent = unseen.Counters(show.pid) - before   # .cpu (s), .wakeups
        way.reveal()

Each way is one a compositor has for real: a lock over the show (its outputs
then draw only the locker), the show's workspace left for another, the
show's window minimised. The headless outputs the tests run on cannot be
powered off (sway 1.7 fails to commit a headless output off; kwin's virtual
outputs say they have no DPMS), so that way is not among them.
"""

import os
import signal
import time

import harness
import shows


class Counters:
    """What a process has spent so far, all its threads told: time on a CPU
    (schedstat, in seconds) and wake-ups (voluntary context switches: each a
    sleep that ended). What it sends the compositor /proc does not count
    (sendmsg is not a write): a process that does not wake sends nothing."""

    def __init__(self, pid, cpu=None, wakeups=None):
        if cpu is None:
            cpu = wakeups = 0
            for task in os.listdir("/proc/%d/task" % pid):
                try:
                    with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                        cpu += int(f.read().split()[0]) / 1e9
                    with open("/proc/%d/task/%s/status" % (pid, task)) as f:
                        for line in f:
                            if line.startswith("voluntary_ctxt_switches:"):
                                wakeups += int(line.split()[1])
                except OSError:
                    pass  # a thread that ended meanwhile
        self.pid, self.cpu, self.wakeups = pid, cpu, wakeups

    def __sub__(self, other):
        return Counters(self.pid, self.cpu - other.cpu, self.wakeups - other.wakeups)


def settled(pid, quiet, deadline):
    """True once the process has not woken for quiet seconds in a row; False
    if deadline seconds pass first."""
    last = [Counters(pid), time.monotonic()]

    def still():
        now = Counters(pid)
        if now.wakeups != last[0].wakeups:
            last[:] = [now, time.monotonic()]
        return time.monotonic() - last[1] >= quiet

    return harness.wait_until(still, deadline, 0.1)


class Way:
    name = ""

    def __init__(self, compositor):
        self.c = compositor

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        pass


class SwayLock(Way):
    """swaylock 1.7.2 over every output, in one colour; SIGUSR1 unlocks it."""

    name = "a lock over it (swaylock)"

    def __init__(self, compositor):
        super().__init__(compositor)
        self.locker = None

    def hide(self):
        self.locker = self.c.start(["swaylock", "--color", "102030"])
        locked = self.c.wait_for_screen(lambda s: s[2][-3:] == b"\x10\x20\x30" and
                                        not shows.has_title(s), 10)
        if locked is None:
            raise AssertionError("no lock came: %s" % (self.c.output(self.locker),))

    def reveal(self):
        os.kill(self.locker.pid, signal.SIGUSR1)
        self.c.wait_exit(self.locker, 10)
        self.locker = None

    def __exit__(self, *exc):
        if self.locker is not None and self.locker.poll() is None:
            os.kill(self.locker.pid, signal.SIGUSR1)


class SwayWorkspace(Way):
    """Another workspace shown on the show's output, then the show's again."""

    name = "its workspace left for another (sway)"

    def hide(self):
        self.c.swaymsg("workspace", "elsewhere")

    def reveal(self):
        self.c.swaymsg("workspace", "1")


class KWinMinimised(Way):
    """The show's window minimised by a KWin script, then shown again."""

    name = "its window minimised (kwin)"
    _scripts = 0

    def _run(self, body):
        KWinMinimised._scripts += 1
        path = os.path.join(self.c.home, "unseen%d.js" % self._scripts)
        with open(path, "w") as f:
            f.write(body)
        os.chmod(path, 0o644)
        call = ["gdbus", "call", "--session", "--dest", "org.kde.KWin", "--object-path",
                "/Scripting", "--method"]
        self.c.tool(call + ["org.kde.kwin.Scripting.loadScript", path,
                            "zarvo-unseen-%d" % self._scripts])
        self.c.tool(call + ["org.kde.kwin.Scripting.start"])

    def hide(self):
        self._run('workspace.clientList().forEach(function (w) {'
                  ' if (w.resourceClass == "zarvo") w.minimized = true; });')

    def reveal(self):
        self._run('workspace.clientList().forEach(function (w) {'
                  ' if (w.resourceClass == "zarvo") { w.minimized = false;'
                  ' workspace.activeClient = w; } });')
