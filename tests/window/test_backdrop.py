"""The first backdrop on a real screen: exact band colours in rows, and what
the bands do not reach stays black."""

import unittest

import harness

ZARVO = harness.binary()


def band_blue(i):
    return i if i <= 100 else 200 - i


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
                shot = d.wait_for(lambda: (lambda s: s if d.pixel(columns[0], 301, s) != (0, 0, 0)
                                           else None)(d.screenshot()), 10, 0.1)
                self.assertIsNotNone(shot, "no backdrop appeared")
                self.assertIsNone(show.poll())
                wrong = []
                for x in columns:
                    for y in range(height):
                        expected = (0, 0, band_blue(y // 3)) if y < 603 else (0, 0, 0)
                        got = d.pixel(x, y, shot)
                        if got != expected:
                            wrong.append(((x, y), got, expected))
                self.assertEqual(wrong[:10], [], "%d pixels differ" % len(wrong))
                d.key("space")
                self.assertEqual(d.wait_exit(show, 5), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
