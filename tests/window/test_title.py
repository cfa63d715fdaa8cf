"""The title card of the real program on an 800 x 600 screen.

Right after start the three golden lines stand on the first backdrop: pixels of
exactly the title colour lie within the box of each line, starting at its
top-left corner, and nowhere far from the three boxes. The first reveal then
sweeps them away, since they are written on the window alone.
"""

import os
import subprocess
import sys
import tempfile
import time
import unittest

import harness
import picture

BINARY = harness.binary()
WIDTH, HEIGHT = 800, 600
PIXELS_PER_POINT = 96 / 72

# Text, top-left corner and size in points of each line at 800 x 600.
LINES = [
    ("KELVARONDINE", 290, 160, 28),
    ("*  ZARVOTRELLA 2  *", 90, 240, 48),
    (None, 270, 400, 18),  # the credit line: one line, its text the show's own
]
CREDIT_CHARACTERS = 40  # at most, for the width of its box

# How far a glyph may stand outside its line's box: anti-aliasing and slant.
MARGIN = 6


def line_box(text, x, y, points):
    """(left, top, right, bottom) that any face's glyphs of the line stay in."""
    em = points * PIXELS_PER_POINT
    characters = len(text) if text else CREDIT_CHARACTERS
    # Wide capitals are under 0.8 em; a line box is under 1.4 em tall.
    return (x, y, min(WIDTH, int(x + characters * 0.8 * em + em)), int(y + 1.4 * em))


BOXES = [line_box(*line) for line in LINES]


def gold_pixels(shot):
    width, height, data = shot
    found = []
    start = 0
    needle = bytes(picture.GOLD)
    while True:
        i = data.find(needle, start)
        if i < 0:
            return found
        if i % 3 == 0:
            found.append(((i // 3) % width, (i // 3) // width))
        start = i + 1


def near(box, x, y, margin=MARGIN):
    left, top, right, bottom = box
    return left - margin <= x < right + margin and top - margin <= y < bottom + margin


class TitleCard(unittest.TestCase):
    def test_three_golden_lines_at_their_places_then_swept_away(self):
        with harness.Display(WIDTH, HEIGHT) as d:
            show = d.start(BINARY)
            started = time.monotonic()

            def title_shot():
                shot = d.screenshot()
                gold = gold_pixels(shot)
                if all(any(near(box, x, y, 0) for x, y in gold) for box in BOXES):
                    return gold
                return None

            gold = d.wait_for(title_shot, 15, 0.1)
            self.assertTrue(gold, "the title did not appear within 15 s of start")
            seen = time.monotonic() - started

            strays = [(x, y) for x, y in gold if not any(near(box, x, y) for box in BOXES)]
            self.assertEqual(strays[:10], [], "title-coloured pixels away from every line")

            for (text, x0, y0, points), box in zip(LINES, BOXES):
                with self.subTest(line=text or "credit"):
                    em = points * PIXELS_PER_POINT
                    mine = [(x, y) for x, y in gold if near(box, x, y)]
                    self.assertGreater(len(mine), 4 * points, "too little of the line is drawn")
                    left = min(x for x, _ in mine)
                    top = min(y for _, y in mine)
                    # The first glyph starts at the corner, less its side
                    # bearing and the room above capitals.
                    self.assertGreaterEqual(left, x0 - 2)
                    self.assertLessEqual(left, x0 + 0.6 * em)
                    self.assertGreaterEqual(top, y0 - 2)
                    self.assertLessEqual(top, y0 + 0.6 * em)
                    # The size in points holds: capitals stand about 0.7 em
                    # tall in any face; the credit line may hang lower.
                    bottom = max(y for _, y in mine)
                    self.assertGreaterEqual(bottom - top, 0.6 * em)
                    self.assertLessEqual(bottom - top, (0.85 if text else 1.05) * em)

            # The first reveal wipes the title off; it never reaches the
            # off-screen picture, so nothing of it comes back.
            gone = d.wait_for_screen(lambda s: not gold_pixels(s), 20, 0.2)
            self.assertTrue(gone, "the title was still on the screen 20 s after it appeared "
                            "(%.1f s after start)" % seen)
            came_back = harness.wait_until(lambda: gold_pixels(d.screenshot())[:10],
                                           harness.ABSENCE, 0.2)
            self.assertEqual(came_back, [])
            print("no title within %.1f s of its wipe" % harness.ABSENCE, file=sys.stderr)

            d.key("space")
            d.wait_exit(show, 10)


class DesktopResolution(unittest.TestCase):
    def test_the_title_is_as_large_whatever_resolution_the_desktop_asks_fonts_for(self):
        # Scaled to the screen once, by its width: at 3840 x 2160 the title
        # stands in the same pixels whatever Xft.dpi says, and on the screen.
        width, height = 3840, 2160

        def run(d, dpi):
            d.keep()  # else the setting goes as the server resets
            if dpi is not None:
                subprocess.run(["xrdb", "-merge"], input=b"Xft.dpi: %d\n" % dpi, env=d.env(),
                               check=True, timeout=30)
            show = d.start(BINARY)
            # The three lines go out together.
            gold = d.wait_for(lambda: gold_pixels(d.screenshot()), 20, 0.2)
            self.assertTrue(gold, "the title did not appear")
            d.key("space")
            self.assertEqual(d.wait_exit(show, harness.ENDS), 0)
            boxes[dpi] = (min(x for x, _ in gold), min(y for _, y in gold),
                          max(x for x, _ in gold) + 1, max(y for _, y in gold) + 1)

        boxes = {}
        cases = [dict(dpi=dpi) for dpi in (None, 144, 192)]
        harness.side_by_side(self, cases, run, lanes=3,
                             display=lambda case: harness.Display(width, height))
        self.assertIn(None, boxes)
        left, top, right, bottom = boxes[None]
        # Line 2 starts 310 s left of the centre, s = 4.8, and ends about as far right.
        self.assertGreater(right, width // 2 + 200 * 4.8)
        self.assertLess(right, width - 20, "the title reaches the screen's right edge")
        for dpi in (144, 192):
            with self.subTest(dpi=dpi):
                self.assertEqual(boxes.get(dpi), boxes[None], "the title's box unlike at 96 dpi")


class NoFont(unittest.TestCase):
    def test_without_a_usable_font_the_show_goes_on_and_says_so_once(self):
        # fontconfig of the program's own, with no folder of fonts at all.
        with tempfile.TemporaryDirectory() as folder, harness.Display(WIDTH, HEIGHT) as d:
            config = os.path.join(folder, "fonts.conf")
            with open(config, "w") as f:
                f.write('<?xml version="1.0"?>\n<fontconfig></fontconfig>\n')
            show = d.start(BINARY, {"FONTCONFIG_FILE": config, "XDG_CACHE_HOME": folder})
            shot = picture.wait_for_bands(d)
            self.assertIsNotNone(shot, "no backdrop appeared")
            # The title's three seconds over, the figures come: the show went on.
            self.assertTrue(picture.wait_for_figures(d, 50), "no figure appeared")
            self.assertIsNone(show.poll(), "the show ended by itself")
            d.key("space")
            self.assertEqual(d.wait_exit(show, 5), 0)
            out, err = d.output(show)
            self.assertEqual(out, "")
            lines = err.splitlines()
            self.assertEqual(len(lines), 1, err)
            self.assertTrue(lines[0].startswith("zarvo: "), lines[0])
            self.assertTrue(all(" " <= c <= "~" for c in lines[0]), lines[0])


if __name__ == "__main__":
    harness.main()
