"""The program under a real XScreenSaver daemon, run with a home of its own
(see daemons.py) and driven by xscreensaver-command.

As its display mode, stopped, the program dies of the SIGTERM it is sent,
with its sound playing: XScreenSaver logs any other end as "exited
abnormally". The figures printed are the times from the command to the
program's exit: the command, the daemon hearing of it and the daemon's kill
come first, none of them the program's (seconds on a busy machine); how
soon the program itself dies of SIGTERM is measured by test_module.py and
scripts/measure-stop.

Its settings' switches (packaging/zarvo.xml), read as XScreenSaver's settings
read them: the sound, off, makes the display mode silent, on, it plays the
file beside it; the frame rate, on (--fps on the programs line), shows it in
the corner, worked out again as it runs, off, shows none.

As the full-screen show, the program keeps XScreenSaver from blanking over it
for as long as it runs, the way xscreensaver-command(1) asks of programs that
fill the screen: XScreenSaver here blanks after 40 s of no input, and the
show must still be in the clear 50 s after it started. That test takes a
minute."""

import os
import re
import subprocess
import sys
import time
import unittest
import xml.etree.ElementTree as ElementTree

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
programs: {program} {args} \\n
"""
DESCRIPTION = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging",
                           "zarvo.xml")


def settings_arguments(switches):
    """The arguments XScreenSaver's settings write after the program's name for the
    description's switches set as given ({id: True or False}; a switch not given keeps
    its default): the command's own, then a switch's arg-set when it is turned on from
    off, its arg-unset when turned off from on."""
    root = ElementTree.parse(DESCRIPTION).getroot()
    args = [c.get("arg") for c in root.iter("command")]
    for switch in root.iter("boolean"):
        on_by_default = switch.get("arg-set") is None
        on = switches.get(switch.get("id"), on_by_default)
        if on != on_by_default:
            args.append(switch.get("arg-set") if on else switch.get("arg-unset"))
    return " ".join(args)


def blanked(d):
    """The first word of XScreenSaver's status on the root window: 0 while the
    screen is in the clear; None until XScreenSaver has set it."""
    found = re.search(r"=\s*(\d+)", d.tool("xprop", "-root", "_SCREENSAVER_STATUS", check=False))
    return int(found.group(1)) if found else None


class XScreenSaver:
    """The daemon on d, as the sandbox's user, logging to a file."""

    def __init__(self, d, box, timeout, args="-root"):
        self.d, self.box = d, box
        box.write(".xscreensaver", SETTINGS.format(timeout=timeout, program=box.program,
                                                   args=args))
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
        # The daemon's own end, after its helper's: nothing of the program's.
        # On a busy machine it has been seen to sit in its wait after the
        # SIGTERM, its helper gone, until a signal came again: a SIGTERM is
        # sent every two seconds until it has ended.
        began = time.monotonic()
        sent = 0
        while self.process.poll() is None and time.monotonic() < began + 3 * harness.ENDS:
            self.process.terminate()
            sent += 1
            try:
                self.process.wait(2)
            except subprocess.TimeoutExpired:
                pass
        if sent > 1 and self.process.poll() is not None:
            print("XScreenSaver ended %.2f s after the first of %d SIGTERMs"
                  % (time.monotonic() - began, sent))
        try:
            self.d.wait_exit(self.process, 0.1)
        except AssertionError as error:
            pid = self.process.pid
            with open("/proc/%d/wchan" % pid) as f:
                waits = f.read()
            raise AssertionError("%s; it waits in %s; running: %s; its log ends: %s"
                                 % (error, waits, daemons.describe(self.box.marked()),
                                    self.text()[-1500:])) from None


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


    def test_the_settings_sound_switch(self):
        for on in (True, False):
            args = settings_arguments({"sound": on})
            with self.subTest(sound=on, args=args), harness.Display(800, 600) as d, \
                    daemons.Sandbox(d, ZARVO, sound=True) as box:
                audio = os.path.join(box.top, "audio.raw")
                box.env.update(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=audio,
                               SDL_DISKAUDIODELAY="10")
                saver = XScreenSaver(d, box, "0:30:00", args)
                saver.command("-activate")
                copy = wait_for_one_copy(box)
                self.assertTrue(d.wait_for(lambda: d.pixel(8, 300) == (0, 0, 100), 20, 0.2),
                                "no backdrop on the screen")
                if on:
                    played = harness.wait_until(lambda: harness.bytes_written(audio) > 256 << 10, 20)
                    self.assertTrue(played, "no sound with the switch on")
                else:
                    # The sound starts before anything is drawn: by now it would be playing.
                    self.assertFalse(os.path.exists(audio), "a sound with the switch off")
                saver.command("-deactivate")
                self.assertIsNotNone(daemons.wait_gone(copy, 5), "still running")
                saver.stop()


    def test_the_settings_frame_rate_switch(self):
        corner = picture.frame_rate_corner((0, 0, 800, 600))
        for on in (True, False):
            args = settings_arguments({"showfps": on})
            with self.subTest(showfps=on, args=args), harness.Display(800, 600) as d, \
                    daemons.Sandbox(d, ZARVO) as box:
                saver = XScreenSaver(d, box, "0:30:00", args)
                saver.command("-activate")
                copy = wait_for_one_copy(box)
                if on:
                    shot = d.wait_for_screen(lambda s: picture.white_pixels(s, corner) > 150, 20)
                    self.assertIsNotNone(shot, "no frame rate in the corner")
                    before = picture.region(shot, corner)
                    changed = d.wait_for_screen(lambda s: picture.region(s, corner) != before, 5)
                    self.assertIsNotNone(changed, "the frame rate was not worked out again")
                else:
                    self.assertTrue(picture.wait_for_title(d, deadline=20), "no title")
                    self.assertEqual(picture.white_pixels(d.screenshot(), corner), 0,
                                     "a frame rate with the switch off")
                saver.command("-deactivate")
                self.assertIsNotNone(daemons.wait_gone(copy, 5), "still running")
                self.assertNotIn("abnormally", saver.text())
                saver.stop()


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
