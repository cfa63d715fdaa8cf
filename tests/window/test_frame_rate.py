"""The frame rate (-fps) on a real X server, as XScreenSaver's display modes
show theirs: white text in the bottom-left corner, 10 pixels in, over the
show, worked out again about once a second; in the full-screen show, in a
window of its own and as a display mode, on 24-bit displays (where the
screen is the shared image the server reads) and 8-bit ones (a colour
cube's cells); none with -no-fps.

It is judged as the show begins (the first screenshot with text in the
corner, or without it the title's pause): the show has drawn no figure yet,
so nothing of its own is white."""

import signal
import unittest

import harness
import picture

ZARVO = harness.binary()

white_pixels = picture.white_pixels


def corner(box):
    return picture.frame_rate_corner(box)


def corner_bytes(shot, box):
    return picture.region(shot, corner(box))


class FrameRate(unittest.TestCase):
    def test_shown_in_the_corner_over_the_show_and_only_when_asked(self):
        full = (0, 0, 800, 600)
        cases = [
            dict(depth=24, args=["--fps"], box=full, shown=True),
            dict(depth=24, args=["-fps", "-x11"], box=full, shown=True),
            dict(depth=24, args=["-window", "-geometry", "640x480+40+30", "--fps"],
                 box=(40, 30, 640, 480), shown=True),
            dict(depth=24, args=["-root", "-fps"], box=full, shown=True),
            dict(depth=24, args=["--fps", "--no-fps"], box=full, shown=False),
            dict(depth=8, args=["--fps"], box=full, shown=True),
            dict(depth=8, args=["-root", "--fps"], box=full, shown=True),
            dict(depth=16, args=["--fps"], box=full, shown=True),
        ]

        def run(d, depth, args, box, shown):
            show = d.start([ZARVO] + args)
            if shown:
                first = d.wait_for_screen(lambda s: white_pixels(s, corner(box)) > 150, 20)
                self.assertIsNotNone(first, "no frame rate in the corner: %s" % (d.output(show),))
            else:
                self.assertTrue(picture.wait_for_title(d, box, deadline=20), "no title")
                first = d.screenshot()
            left, top, width, height = box
            lit = white_pixels(first, corner(box))
            # Nowhere else: not beside it, not above it.
            self.assertEqual(white_pixels(first, (left + 260, top, width - 260, height)), 0)
            self.assertEqual(white_pixels(first, (left, top, 260, height - 90)), 0)
            if shown:
                self.assertGreater(lit, 150, "no frame rate in the corner")
                # Worked out again within the pause, the corner's text changes.
                before = corner_bytes(first, box)
                changed = d.wait_for_screen(lambda s: corner_bytes(s, box) != before, 5, 0.1)
                self.assertIsNotNone(changed, "the frame rate did not change")
                self.assertGreater(white_pixels(changed, corner(box)), 150)
            else:
                self.assertEqual(lit, 0, "a frame rate with -no-fps")
            if "-root" in args:
                d.signal(show, signal.SIGTERM)
                self.assertEqual(d.wait_exit(show, harness.ENDS), -signal.SIGTERM)
            else:
                d.move(left + width // 2, top + height // 2)
                d.key("space")
                self.assertEqual(d.wait_exit(show, harness.ENDS), 0)
            self.assertEqual(d.output(show), ("", ""))

        harness.side_by_side(self, cases, run,
                             display=lambda case: harness.Display(800, 600, case["depth"]))


if __name__ == "__main__":
    harness.main()
