"""The program under a real XScreenSaver daemon, run with a home of its own
(see daemons.py) and driven by xscreensaver-command.

As its display mode, stopped, the program dies of the SIGTERM it is sent,
with its sound playing: XScreenSaver logs any other end as "exited
abnormally". The figures printed are the times from the command to the
program's exit: the command, the daemon hearing of it and the daemon's kill
come first, none of them the program's (seconds on a busy machine); how
soon the program itself dies of SIGTERM is measured by test_module.py and
scripts/measure-stop.

As the full-screen show, the program keeps XScreenSaver from blanking over it
for as long as it runs, the way xscreensaver-command(1) asks of programs that
fill the screen: XScreenSaver here blanks after 40 s of no input, and the
show must still be in the clear 50 s after it started. That test takes a
minute."""

import re
import sys
import time
import unittest

import daemons
import harness
import picture

ZARVO = harness.binary()

SETTINGS = """\
timeout: {timeout}
cycle: 0:00:00
lock: False
fade: False
unfade: False
splash: False
dpmsEnabled: False
mode: one
selected: 0
programs: {program} -root \\n
"""


def blanked(d):
    """The first word of XScreenSaver's status on the root window: 0 while the
    screen is in the clear; None until XScreenSaver has set it."""
    found = re.search(r"=\s*(\d+)", d.tool("xprop", "-root", "_SCREENSAVER_STATUS", check=False))
    return int(found.group(1)) if found else None


class XScreenSaver:
    """The daemon on d, as the sandbox's user, logging to a file."""

    def __init__(self, d, box, timeout):
        self.d, self.box = d, box
        box.write(".xscreensaver", SETTINGS.format(timeout=timeout, program=box.program))
        self.log = box.home + "/xscreensaver.log"
        self.process = d.start(box.as_user(["xscreensaver", "-no-splash", "-verbose",
                                            "-log", self.log]), box.env)
        if harness.wait_until(lambda: blanked(d) is not None, 20) is None:
            raise AssertionError("XScreenSaver did not start")

    def command(self, *args):
        done = self.box.run(["xscreensaver-command"] + list(args))
        if done.returncode != 0:
            raise AssertionError("xscreensaver-command %s: %s" % (args, done.stderr.decode()))

    def text(self):
        with open(self.log, errors="replace") as f:
            return f.read()

    def stop(self):
        self.process.terminate()
        self.d.wait_exit(self.process, 10)


def wait_for_one_copy(box, deadline=20):
    copies = harness.wait_until(box.running, deadline)
    if len(copies or []) != 1:
        raise AssertionError("copies running: %s" % copies)
    return copies[0]


class AsDisplayMode(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        daemons.require("xscreensaver", "xscreensaver-command")

    def test_stopped_it_dies_of_sigterm_at_once(self):
        with harness.Display(800, 600) as d, daemons.Sandbox(d, ZARVO, sound=True) as box:
            saver = XScreenSaver(d, box, "0:30:00")
            figures = []
            saver.command("-activate")
            for stop in ("-cycle", "-deactivate"):
                copy = wait_for_one_copy(box)
                # The title card's pause, its sound playing since the start.
                self.assertTrue(picture.wait_for_title(d, deadline=20), "no title on the screen")
                started = time.monotonic()
                saver.command(stop)
                self.assertIsNotNone(daemons.wait_gone(copy, harness.ENDS),
                                     "still running %d s after %s" % (harness.ENDS, stop))
                figures.append((stop, (time.monotonic() - started) * 1000))
                # After a cycle XScreenSaver reaps the copy itself and says how it ended.
                if stop == "-cycle":
                    ended = harness.wait_until(
                        lambda: re.search(r"child pid %d \(.*\) (.*)" % copy, saver.text()),
                        harness.ENDS)
            print("stop -> exit: %s" % ", ".join("%s %.0f ms" % f for f in figures), file=sys.stderr)
            self.assertIsNotNone(ended, "XScreenSaver did not report the end")
            self.assertEqual(ended.group(1), "exited normally with SIGTERM")
            self.assertNotIn("abnormally", saver.text())
            saver.stop()
            harness.wait_until(lambda: not box.marked(), harness.ENDS)
            self.assertEqual(box.marked(), [], "left running: %s" % daemons.describe(box.marked()))


class FullScreenShow(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        daemons.require("xscreensaver", "xscreensaver-command")

    def test_xscreensaver_does_not_blank_over_the_show(self):
        with harness.Display(800, 600) as d, daemons.Sandbox(d, ZARVO) as box:
            saver = XScreenSaver(d, box, "0:00:40")
            show = d.start(box.as_user([box.program]), box.env)
            started = time.monotonic()
            d.wait_for_window()
            told = harness.wait_until(lambda: "ClientMessage DEACTIVATE" in saver.text(), harness.ENDS)
            self.assertTrue(told, "XScreenSaver heard nothing from the show")
            while time.monotonic() - started < 50:
                self.assertEqual(blanked(d), 0, "XScreenSaver blanked %.0f s after the show started"
                                 % (time.monotonic() - started))
                self.assertEqual(len(box.running()), 1, "a second copy runs")
                time.sleep(1)
            d.key("space")
            self.assertEqual(d.wait_exit(show, harness.ENDS), 0)
            self.assertEqual(blanked(d), 0)
            saver.stop()


if __name__ == "__main__":
    harness.main()
