"""The icon in the tree is what scripts/make-icon draws today, and it draws at 48 px:
the gold figure over the dark-blue tile, its hole showing the tile at the centre.

Usage: icon_test.py SOURCE_DIR"""

import os
import subprocess
import sys
import unittest

TOP = sys.argv[1]
ICON = os.path.join(TOP, "packaging", "zarvo.svg")


class Icon(unittest.TestCase):
    def test_the_kept_icon_is_the_scripts_output(self):
        made = subprocess.run([sys.executable, os.path.join(TOP, "scripts", "make-icon"), "-"],
                              capture_output=True, check=True).stdout
        with open(ICON, "rb") as f:
            self.assertEqual(f.read(), made, "packaging/zarvo.svg is stale: run scripts/make-icon")

    def test_it_draws_the_figure_on_the_tile_at_48_pixels(self):
        png = subprocess.run(["rsvg-convert", "-w", "48", "-h", "48", ICON],
                             capture_output=True, check=True).stdout
        rgba = subprocess.run(["convert", "png:-", "-depth", "8", "rgba:-"], input=png,
                              capture_output=True, check=True).stdout
        self.assertEqual(len(rgba), 48 * 48 * 4)

        def pixel(x, y):
            i = (y * 48 + x) * 4
            return tuple(rgba[i:i + 4])

        gold = [(x, y) for y in range(48) for x in range(48)
                if pixel(x, y)[0] > 200 and pixel(x, y)[1] > 150 and pixel(x, y)[2] < 80]
        self.assertGreater(len(gold), 150)
        # Round the centre, reaching near the tile's edges on every side.
        xs, ys = [x for x, _ in gold], [y for _, y in gold]
        self.assertLess(max(min(xs), min(ys)), 8)
        self.assertGreater(min(max(xs), max(ys)), 40)
        red, green, blue, alpha = pixel(24, 24)
        self.assertEqual((red, green, alpha), (0, 0, 255))
        self.assertGreater(blue, 40)
        # The tile's rounded corners let the panel show through.
        self.assertEqual(pixel(0, 0)[3], 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
