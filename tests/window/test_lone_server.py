"""The program as the only client of an X server that resets when its last
client leaves, as a session's first client or a kiosk's only one is: every
start shows the show, and a size set with xrandr stays once the show has
started again at it."""

import unittest

import harness
import picture

ZARVO = harness.binary()
STARTS = 20


def add_mode(d, width, height):
    """Gives Xvfb's one output a mode of that size, for `xrandr -s` to switch to."""
    name = "%dx%d" % (width, height)
    d.tool("xrandr", "--newmode", name, "40", str(width), str(width + 40), str(width + 168),
           str(width + 256), str(height), str(height + 1), str(height + 5), str(height + 28))
    d.tool("xrandr", "--addmode", "screen", name)


def title_shown(d):
    return d.wait_for_screen(lambda s: bytes(picture.GOLD) in s[2], 10, 0.2)


class LoneServer(unittest.TestCase):
    def test_every_lone_start_shows_the_title(self):
        def run(d, start):
            # Nothing has connected to the server before the program does, and
            # nothing does while it starts: any other client would keep the
            # server from resetting.
            show = d.start(ZARVO)
            try:
                ended = show.wait(1.5)
            except harness.subprocess.TimeoutExpired:
                ended = None
            self.assertIsNone(ended, "start %d ended with status %s: %r" %
                              (start, ended, d.output(show)[1]))
            self.assertIsNotNone(title_shown(d), "start %d showed no title" % start)
            d.key("space")
            self.assertEqual(d.wait_exit(show, 10), 0)

        harness.side_by_side(self, [dict(start=n) for n in range(STARTS)], run,
                             display=lambda case: harness.Display(800, 600, reset=True))

    def test_a_size_set_while_alone_stays_when_the_show_starts_again(self):
        with harness.Display(1024, 768, reset=True) as d:
            show = d.start(ZARVO)
            self.assertIsNotNone(title_shown(d), "no title at first")
            # Nothing else stays connected: the program is the server's only
            # client whenever none of these tools is.
            add_mode(d, 800, 600)
            d.tool("xrandr", "-s", "800x600")
            d.width, d.height = 800, 600
            # Left alone while it starts again at the new size.
            try:
                show.wait(2)
            except harness.subprocess.TimeoutExpired:
                pass
            self.assertIsNone(show.poll(), "the show ended: %r" % (d.output(show),))
            size = d.tool("xdpyinfo").split("dimensions:")[1].split()[0]
            self.assertEqual(size, "800x600", "the server went back to its first size")
            shot = d.wait_for_screen(
                lambda s: picture.pixel(s, 8, 300) == picture.band_colour(300, 600), 20, 0.2)
            self.assertIsNotNone(shot, "the show did not start again at 800 x 600")
            d.key("space")
            self.assertEqual(d.wait_exit(show, 10), 0)


if __name__ == "__main__":
    harness.main()
