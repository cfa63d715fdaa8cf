"""The first backdrop on a real screen: exact band colours in rows, and what
the bands do not reach stays black."""

import unittest

import harness
import picture

ZARVO = harness.binary()


class FirstBackdrop(unittest.TestCase):
    def test_rows_carry_the_band_colours(self):
        # At 600 and 768 rows the bands are 3 rows thick: 201 of them reach
        # row 602, and any rows below stay as the window was, black.
        for width, height in ((800, 600), (1024, 768)):
            with self.subTest(size=(width, height)), harness.Display(width, height) as d:
                show = d.start(ZARVO)
                d.wait_for_window()
                # The backdrop comes at once; the title card then stands over
                # the middle, so read columns near the left and right edges.
                columns = (20, width - 20)
                # Band 100 (the brightest) sits at rows 300 to 302.
                shot = d.wait_for_screen(lambda s: d.pixel(columns[0], 301, s) != (0, 0, 0), 10)
                self.assertIsNotNone(shot, "no backdrop appeared")
                self.assertIsNone(show.poll())
                wrong = [(x, error) for x in columns
                         for error in picture.band_errors(shot, None, x)]
                self.assertEqual(wrong[:10], [], "%d pixels differ" % len(wrong))
                d.key("space")
                self.assertEqual(d.wait_exit(show, 5), 0)


if __name__ == "__main__":
    harness.main()
