"""Sizes changing under the program: the X screen resized through RandR (for
the standalone show and the root window alike), a module's window resized and
destroyed at once, and module windows far larger than any screen."""

import signal
import sys
import time
import unittest

import harness
import picture
import xwindows

ZARVO = harness.binary()
LARGEST = (7680, 4320)  # what a module draws at most; a larger window is clipped to it
KILLED = -signal.SIGTERM  # how a display mode ends on the SIGTERM screen savers stop it with


def add_mode(d, width, height):
    """Gives Xvfb's one output a second mode, for `xrandr -s` to switch to."""
    name = "%dx%d" % (width, height)
    d.tool("xrandr", "--newmode", name, "40", str(width), str(width + 40), str(width + 168),
           str(width + 256), str(height), str(height + 1), str(height + 5), str(height + 28))
    d.tool("xrandr", "--addmode", "screen", name)


def resize_screen(d, width, height):
    d.tool("xrandr", "-s", "%dx%d" % (width, height))
    d.width, d.height = width, height  # screenshots now have this size


def bands_wrong(shot, height, rows, column=8):
    """Rows (of those given) where the column does not show the first backdrop
    of a show height pixels high."""
    return [(row, picture.pixel(shot, column, row)) for row in rows
            if picture.pixel(shot, column, row) != picture.band_colour(row, height)]


def wait_for_show_of_height(d, height, deadline=20):
    """A screenshot where column 8 shows the first backdrop of a show height
    pixels high over the whole visible part of the screen, or None."""
    rows = range(0, min(height, d.height), 7)
    return d.wait_for_screen(lambda s: not bands_wrong(s, height, rows), deadline, 0.2)


def peak_memory_mib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


class ScreenResized(unittest.TestCase):
    def test_the_root_window_show_starts_again_at_the_new_size(self):
        with harness.Display(1920, 1200) as d:
            d.keep()  # else the modes go as the server resets
            add_mode(d, 1920, 1080)
            add_mode(d, 800, 600)
            root = d.tool("xwininfo", "-root").split("Window id: ")[1].split()[0]
            for name, args in (("-root", ["-root"]), ("root by id", ["-window-id", root])):
                with self.subTest(name):
                    resize_screen(d, 1920, 1080)
                    show = d.start([ZARVO] + args)
                    self.assertIsNotNone(wait_for_show_of_height(d, 1080), "no backdrop at first")
                    # Taller only, then both, then back.
                    for width, height in ((1920, 1200), (800, 600), (1920, 1080)):
                        resize_screen(d, width, height)
                        shot = wait_for_show_of_height(d, height)
                        self.assertIsNone(show.poll(), "the show ended (%d x %d)" % (width, height))
                        self.assertIsNotNone(shot, "not drawn again at %d x %d" % (width, height))
                    d.signal(show)
                    self.assertEqual(d.wait_exit(show, harness.ENDS), KILLED)
                    self.assertEqual(d.output(show), ("", ""))

    def test_the_standalone_show_starts_again_at_the_new_size(self):
        with harness.Display(1920, 1200) as d, xwindows.Client(d.name) as x:
            add_mode(d, 1920, 1080)
            add_mode(d, 800, 600)
            resize_screen(d, 1920, 1080)
            show = d.start(ZARVO)
            d.wait_for_window()
            self.assertIsNotNone(wait_for_show_of_height(d, 1080), "no backdrop at first")
            # Taller only, then both.
            for width, height in ((1920, 1200), (800, 600)):
                resize_screen(d, width, height)
                self.assertTrue(d.wait_for(lambda: list(d.mapped().values()) ==
                                           [(0, 0, width, height)], harness.ENDS),
                                "no window of %d x %d" % (width, height))
                self.assertIsNotNone(wait_for_show_of_height(d, height),
                                     "not drawn again at %d x %d" % (width, height))
            self.assertIsNone(show.poll())
            self.assertEqual(len(d.windows()), 1)
            # What carries over: the pointer stays hidden and the lock stays held.
            d.move(30, 40)
            self.assertFalse(harness.wait_until(x.cursor_shown, harness.ABSENCE),
                             "the pointer shows")
            print("no pointer within %.1f s of its movement" % harness.ABSENCE, file=sys.stderr)
            second = d.start(ZARVO)
            self.assertEqual(d.wait_exit(second, harness.ENDS), 0)
            self.assertEqual(d.output(second), ("", ""))
            d.key("space")
            self.assertEqual(d.wait_exit(show, harness.ENDS), 0)
            self.assertEqual(d.pointer(), (400, 300))
            self.assertEqual(d.windows(), [])
            self.assertEqual(d.output(show), ("", ""))


# Moments of a module's show in a window on the screen, each waited for as it
# shows: f(d, process, box) is true once the show is there.
SEEN_MOMENTS = {
    "the title card's pause": lambda d, show, box: picture.wait_for_title(d, box),
    "a figure being drawn": lambda d, show, box: picture.wait_for_drawing(d, show, box),
    "the pause after a figure": lambda d, show, box: (
        picture.wait_for_figures(d, 10, box) is not None and harness.wait_for_quiet(show, 0.3)),
}


class WindowGoingAway(unittest.TestCase):
    def test_a_window_resized_and_destroyed_at_once_ends_the_module_quietly(self):
        # A settings dialog closing: its preview shrinks, then goes, within about 10 ms.
        box = (60, 50, 320, 240)

        def run(d, gap, moment):
            with xwindows.Client(d.name) as x:
                window = x.create(*box)
                show = d.start([ZARVO, "-window-id", hex(window)])
                self.assertTrue(SEEN_MOMENTS[moment](d, show, box), "never came to " + moment)
                self.assertIsNone(show.poll())
                x.resize_and_destroy(window, 200, 150, gap)
                self.assertEqual(d.wait_exit(show, harness.ENDS), 0)
                self.assertEqual(d.output(show), ("", ""))

        cases = [dict(gap=gap, moment=moment) for moment in SEEN_MOMENTS
                 for gap in (0, 0.002, 0.01)]
        harness.side_by_side(self, cases, run)


# Moments of a module's show told from what it sends (harness.sent), for
# windows whose show is off the screen: f(process) is true once it is there.
# The title card's pause is the first long quiet; what is sent after it, the
# first wipe and then the first figure. Drawing is paced by the program's own
# clock, never faster: a wipe of 7680 columns takes 1.9 s or more.
SENT_MOMENTS = {
    "the title card's pause": lambda show: harness.wait_for_quiet(show, 1.0),
    "the first wipe begun": lambda show: (harness.wait_for_quiet(show, 1.0) and
                                          harness.wait_for_sending(show)),
    "the first wipe half done": lambda show: (harness.wait_for_quiet(show, 1.0) and
                                              harness.wait_for_sending(show, 1.0)),
    "the first figure": lambda show: (harness.wait_for_quiet(show, 1.0) and
                                      harness.wait_for_sending(show, 0.3)),
}


class LargeWindows(unittest.TestCase):
    def test_beyond_the_largest_size_the_window_is_left_as_it_is(self):
        # Windows larger than the largest size on one side only, placed so that
        # the screen shows where the show's part ends: the show's own bands on
        # one side, the window's grey on the other.
        cases = {
            "wider": ((-7600, 0, 8000, 600), lambda s: (
                not bands_wrong(s, 600, range(0, 600, 3), column=8) and
                all(picture.pixel(s, x, y) == xwindows.GREY
                    for x in range(80, 400, 20) for y in range(0, 600, 50)))),
            "taller": ((0, -4000, 800, 4600), lambda s: (
                all(picture.pixel(s, 8, row) == picture.band_colour(row + 4000, LARGEST[1])
                    for row in range(0, 320, 3)) and
                all(picture.pixel(s, x, y) == xwindows.GREY
                    for x in range(0, 800, 40) for y in range(320, 600, 20)))),
        }

        def run(d, side):
            place, shows_it = cases[side]
            with xwindows.Client(d.name) as x:
                window = x.create(*place)
                show = d.start([ZARVO, "-window-id", hex(window)])
                self.assertIsNotNone(d.wait_for_screen(shows_it, harness.ENDS, 0.2),
                                     "not drawn %d x %d at most, the rest as it was" % LARGEST)
                d.signal(show)
                self.assertEqual(d.wait_exit(show, harness.ENDS), KILLED)
                self.assertEqual(d.output(show), ("", ""))

        harness.side_by_side(self, [dict(side=side) for side in cases], run)

    def test_a_window_larger_than_the_largest_size_is_drawn_clipped_and_ends_promptly(self):
        def run(d, width, height, moment):
            with xwindows.Client(d.name) as x:
                window = x.create(0, 0, width, height)
                show = d.start([ZARVO, "-window-id", hex(window)])
                started = time.monotonic()
                drawn = min(height, LARGEST[1])
                if width >= 16 and drawn >= 200:
                    # The top-left part shows the backdrop of a show of the largest size.
                    self.assertIsNotNone(wait_for_show_of_height(d, drawn, 30),
                                         "not drawn at %d rows" % drawn)
                self.assertTrue(SENT_MOMENTS[moment](show), "never came to " + moment)
                self.assertIsNone(show.poll(), "the show ended")
                peak = peak_memory_mib(show.pid)
                signalled = time.monotonic()
                d.signal(show)
                status = d.wait_exit(show, harness.ENDS)
                took = time.monotonic() - signalled
                print("%d x %d, SIGTERM in %s, %.1f s after the start: peak resident memory "
                      "%.0f MiB, ended %.3f s after SIGTERM"
                      % (width, height, moment, signalled - started, peak, took))
                self.assertEqual(status, KILLED)
                self.assertEqual(d.output(show), ("", ""))
                self.assertLess(took, 2.0, "SIGTERM took %.2f s" % took)

        sizes = ((16000, 16000, "the title card's pause"), (32767, 32767, "the title card's pause"),
                 (32767, 1, "the first wipe begun"), (32767, 1, "the first wipe half done"),
                 (1, 32767, "the first figure"))
        harness.side_by_side(self, [dict(width=w, height=h, moment=m) for w, h, m in sizes], run)


if __name__ == "__main__":
    harness.main()
