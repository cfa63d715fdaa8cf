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
                # the middle, so read columns near the left and right edges,
                # whole: band 100 (the brightest) sits at rows 300 to 302.
                columns = (20, width - 20)

                def wrong(shot):
                    return [(x, error) for x in columns
                            for error in picture.band_errors(shot, None, x)]

                shot = d.wait_for_screen(lambda s: not wrong(s), harness.ENDS)
                if shot is None:
                    errors = wrong(d.screenshot())
                    self.fail("%d pixels differ: %s" % (len(errors), errors[:10]))
                self.assertIsNone(show.poll())
                d.key("space")
                self.assertEqual(d.wait_exit(show, harness.ENDS), 0)


if __name__ == "__main__":
    harness.main()
