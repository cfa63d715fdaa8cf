"""The show on an 8-bit PseudoColor display: no backdrops, figures and title
in the colours of the cube the program allocates, the title wiped away
whole, and the usual ending.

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


def colours(shot):
    """The colours other than black on the screen."""
    width, height, data = shot
    return {data[i:i + 3] for i in range(0, width * height * 3, 3)} - {b"\0\0\0"}


def title_kept(shot, title):
    """How many pixels of each row are lit as in the screenshot of the title: {row: count}."""
    width, height, data = shot
    rows = collections.Counter()
    for i in range(0, width * height * 3, 3):
        if data[i:i + 3] != b"\0\0\0" and data[i:i + 3] == title[2][i:i + 3]:
            rows[i // 3 // width] += 1
    return rows


def strays(shot):
    """The rows holding pixels of the colours other than black and the most
    common one, and how many a row."""
    width, height, data = shot
    seen = collections.Counter(data[i:i + 3] for i in range(0, width * height * 3, 3))
    del seen[b"\0\0\0"]
    common = seen.most_common(1)[0][0] if seen else None
    rows = collections.Counter(i // 3 // width for i in range(0, width * height * 3, 3)
                               if data[i:i + 3] not in (b"\0\0\0", common))
    return "%d pixels in rows %s" % (sum(rows.values()), sorted(rows.items())[:20])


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
            shot = d.wait_for_screen(lambda s: sum(title_colours(s).values()) > 500, harness.ENDS,
                                     0.2)
            self.assertIsNotNone(shot, "the title did not appear")
            title = shot
            # The title's colour tells which cube was allocated: its nearest colour.
            gold = title_colours(shot).most_common(1)[0][0]
            sizes = [n for n in range(6, 3, -1) if gold == nearest_on(cube(n), picture.GOLD)]
            self.assertTrue(sizes, "the title shows in %s, on no cube of 4 to 6 levels" % (gold,))
            levels = set(cube(sizes[0]))
            lit, off_cube, _ = survey(shot, (400, 300), levels)
            self.assertEqual(off_cube, 0, "colours off the cube of %d levels" % sizes[0])
            # The first reveal then wipes the title away, leaving black: from
            # then on, until the next set, what is lit is figures, each in one
            # colour of its own, the first (maybe the title's nearest cube
            # colour too) drawn from the moment the wipe ends. Any second
            # colour is what the wipe left.
            whole = sum(title_kept(title, title).values())
            fewest = [(len(colours(title)), title)]  # the screenshot nearest to clear

            def clear(shot):
                fewest[0] = min(fewest + [(len(colours(shot)), shot)], key=lambda f: f[0])
                return len(colours(shot)) <= 1 and sum(title_kept(shot, title).values()) < whole / 2

            if d.wait_for_screen(clear, 20, 0.2) is None:
                self.fail("the first wipe left some of the title: at best %d colours, %s"
                          % (fewest[0][0], strays(fewest[0][1])))
            # A backdrop would have put blue at the edges; they stay black (no
            # figure reaches further than 358 pixels from the centre).
            seen_figures = False
            end = time.monotonic() + 20
            while time.monotonic() < end and not seen_figures:
                shot = d.screenshot()
                for x in list(range(0, 40, 3)) + list(range(760, 800, 3)):
                    for y in range(0, 600, 7):
                        self.assertEqual(d.pixel(x, y, shot), (0, 0, 0), (x, y))
                lit, off_cube, furthest = survey(shot, (400, 300), levels)
                self.assertEqual(off_cube, 0, "colours outside the cube")
                seen_figures = lit > 200
                self.assertLess(furthest, 360, "lit pixels far from the centre")
                time.sleep(0.3)
            self.assertTrue(seen_figures, "no figures after the title")
            self.assertIsNone(show.poll())
            d.keep()
            d.move(3, 5)
            d.key("space")
            self.assertEqual(d.wait_exit(show, harness.ENDS), 0)
            self.assertEqual(d.pointer(), (400, 300))
            self.assertEqual(d.output(show), ("", ""))


if __name__ == "__main__":
    harness.main()
