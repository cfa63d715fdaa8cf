"""The show on an 8-bit PseudoColor display: no backdrops, figures and title
in the colours of the cube the program allocates, and the usual ending.

Xvfb's default colormap already holds 66 colours, so a cube of 6 levels a
channel does not fit beside them; one of 5 does."""

import collections
import math
import time
import unittest

import harness
import picture

ZARVO = harness.binary()


def cube(levels):
    """The channel values of a colour cube, as the server stores them."""
    return [k * 65535 // (levels - 1) >> 8 for k in range(levels)]


def nearest_on(levels, colour):
    return tuple(min(levels, key=lambda v: abs(v - c)) for c in colour)


def title_colours(shot):
    """How often each colour other than black stands where the title's lines are."""
    width, _, data = shot
    seen = collections.Counter()
    for y in range(160, 420, 2):
        for x in range(90, 710, 2):
            i = (y * width + x) * 3
            seen[(data[i], data[i + 1], data[i + 2])] += 1
    del seen[(0, 0, 0)]
    return seen


def survey(shot, centre, levels):
    """(non-black pixels, those off the cube, the largest distance of one from the centre)."""
    width, height, data = shot
    lit = off_cube = 0
    furthest = 0.0
    for y in range(height):
        row = y * width * 3
        for x in range(width):
            i = row + x * 3
            rgb = (data[i], data[i + 1], data[i + 2])
            if rgb == (0, 0, 0):
                continue
            lit += 1
            if not set(rgb) <= levels:
                off_cube += 1
            furthest = max(furthest, math.hypot(x - centre[0], y - centre[1]))
    return lit, off_cube, furthest


class EightBitDisplay(unittest.TestCase):
    def test_show_runs_with_black_edges_and_cube_colours(self):
        with harness.Display(800, 600, 8) as d:
            show = d.start(ZARVO)
            d.wait_for_window()
            shot = d.wait_for_screen(lambda s: sum(title_colours(s).values()) > 500, 5, 0.2)
            self.assertIsNotNone(shot, "the title did not appear")
            # The title's colour tells which cube was allocated: its nearest colour.
            gold = title_colours(shot).most_common(1)[0][0]
            sizes = [n for n in range(6, 3, -1) if gold == nearest_on(cube(n), picture.GOLD)]
            self.assertTrue(sizes, "the title shows in %s, on no cube of 4 to 6 levels" % (gold,))
            levels = set(cube(sizes[0]))
            lit, off_cube, _ = survey(shot, (400, 300), levels)
            self.assertEqual(off_cube, 0, "colours off the cube of %d levels" % sizes[0])
            # A backdrop would have put blue at the edges; they stay black
            # (no figure reaches further than 358 pixels from the centre).
            # The title stands for three seconds and the first reveal then
            # wipes it away; after that, whatever is lit is figures (whose
            # colour may well be the title's nearest cube colour too).
            title_gone = time.monotonic() + 3.6
            seen_figures = False
            end = time.monotonic() + 20
            while time.monotonic() < end and not seen_figures:
                shot = d.screenshot()
                for x in list(range(0, 40, 3)) + list(range(760, 800, 3)):
                    for y in range(0, 600, 7):
                        self.assertEqual(d.pixel(x, y, shot), (0, 0, 0), (x, y))
                lit, off_cube, furthest = survey(shot, (400, 300), levels)
                self.assertEqual(off_cube, 0, "colours outside the cube")
                seen_figures = lit > 200 and time.monotonic() > title_gone
                self.assertLess(furthest, 360, "lit pixels far from the centre")
                time.sleep(0.3)
            self.assertTrue(seen_figures, "no figures after the title")
            self.assertIsNone(show.poll())
            d.move(3, 5)
            d.key("space")
            self.assertEqual(d.wait_exit(show, 1), 0)
            self.assertEqual(d.pointer(), (400, 300))
            self.assertEqual(d.output(show), ("", ""))


if __name__ == "__main__":
    harness.main()
