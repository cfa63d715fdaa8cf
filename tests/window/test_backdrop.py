"""The first backdrop on a real screen: exact band colours in rows, and what
the bands do not reach stays black; on displays of other depths, the same
colours as near as the depth can show them."""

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


# The bits of red, green and blue of the TrueColor visual Xvfb gives each depth.
CHANNEL_BITS = {16: (5, 6, 5), 30: (10, 10, 10)}


def near(got, wanted, bits):
    """Whether got is wanted as a visual of those channel bits can show it: a
    step of the channel either way, read back as 8 bits; none where it is 0."""
    return all(g == w if w == 0 else abs(g - w) <= 255 // ((1 << b) - 1) + 2
               for g, w, b in zip(got, wanted, bits))


class OtherDepths(unittest.TestCase):
    def test_the_colours_hold_on_16_and_30_bits(self):
        def run(d, depth):
            bits = CHANNEL_BITS[depth]

            def right(shot):
                bands = all(near(picture.pixel(shot, x, row), picture.band_colour(row, 600), bits)
                            for x in (20, 780) for row in range(600))
                gold = sum(near(picture.pixel(shot, x, y), picture.GOLD, bits)
                           for x in range(90, 710, 2) for y in range(160, 420, 2))
                return bands and gold > 500

            show = d.start(ZARVO)
            d.wait_for_window()
            shot = d.wait_for_screen(right, harness.ENDS)
            if shot is None:
                shot = d.screenshot()
                self.fail("bands %s, the title's gold %s"
                          % ([picture.pixel(shot, 20, row) for row in (150, 300, 450)],
                             picture.pixel(shot, 300, 270)))
            d.key("space")
            self.assertEqual(d.wait_exit(show, harness.ENDS), 0)

        harness.side_by_side(self, [dict(depth=depth) for depth in CHANNEL_BITS], run,
                             display=lambda case: harness.Display(800, 600, case["depth"]))


if __name__ == "__main__":
    harness.main()
