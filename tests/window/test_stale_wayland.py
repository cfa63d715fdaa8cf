"""A $WAYLAND_DISPLAY left from a session that has ended, beside an X display:
-root, which would go on the compositor's background, goes on X instead, as
the display mode it is there (SIGTERM and SIGINT alike kill it with SIGTERM)."""

import signal
import unittest

import harness
import picture

ZARVO = harness.binary()


class StaleCompositor(unittest.TestCase):
    def test_root_on_x_dies_of_sigterm_at_either_signal(self):
        with harness.Display(800, 600) as d:
            for number in (signal.SIGTERM, signal.SIGINT):
                with self.subTest(signal=number.name):
                    show = d.start([ZARVO, "-root"], {"WAYLAND_DISPLAY": "wayland-gone"})
                    self.assertTrue(picture.wait_for_title(d), d.output(show) if show.poll()
                                    is not None else "no title card")
                    show.send_signal(number)
                    self.assertEqual(d.wait_exit(show, 5), -signal.SIGTERM)
                    self.assertEqual(d.output(show), ("", ""))


if __name__ == "__main__":
    harness.main()
