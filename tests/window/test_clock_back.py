"""The show under a monotonic clock put back an hour while it runs: its
waits never outlast their own length, so it goes on drawing and a key still
ends it at once."""

import tempfile
import unittest

import harness
import picture

ZARVO = harness.binary()
BACK_AFTER = 1  # seconds into the show: the title's pause, before the first figure


class ClockPutBack(unittest.TestCase):
    def test_the_show_goes_on_and_a_key_ends_it(self):
        with tempfile.TemporaryDirectory() as folder, harness.Display(800, 600) as d:
            library = harness.preload_library("clock_back", folder)
            show = d.start(ZARVO, {"LD_PRELOAD": library,
                                   "ZARVO_TEST_BACK_AFTER": str(BACK_AFTER)})
            d.wait_for_window()
            # Figures drawn after the clock went back.
            self.assertIsNotNone(picture.wait_for_figures(d, 20), "the show stood still")
            self.assertIsNone(show.poll())
            d.key("space")
            self.assertEqual(d.wait_exit(show, harness.ENDS), 0)
            self.assertEqual(d.output(show), ("", ""))


if __name__ == "__main__":
    harness.main()
