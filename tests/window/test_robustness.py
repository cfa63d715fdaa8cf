"""The real window under rough handling: the display vanishing, a run of
second copies, and a signal arriving twice."""

import signal
import time
import unittest

import harness
import picture

ZARVO = harness.binary()


class Robustness(unittest.TestCase):

    def test_the_display_going_away_ends_the_program_promptly(self):
        def run(d, after):
            show = d.start(ZARVO)
            d.wait_for_window()
            time.sleep(after)
            d.kill_server()
            try:
                show.wait(5)
            except Exception:
                self.fail("the program outlived its display by 5 s (%.2f s of CPU)"
                          % harness.cpu_seconds(show.pid))

        # During the title card, and during a figure; each kills its own server.
        harness.side_by_side(self, [dict(after=1.5), dict(after=5)], run,
                             display=lambda case: harness.Display(800, 600))

    def test_twenty_second_copies_never_disturb_the_first(self):
        with harness.Display(800, 600) as d:
            show = d.start(ZARVO)
            window = d.wait_for_window()
            for attempt in range(20):
                with self.subTest(attempt=attempt):
                    started = time.monotonic()
                    second = d.start(ZARVO)
                    self.assertEqual(d.wait_exit(second, 5), 0)
                    self.assertLess(time.monotonic() - started, 2.0)
                    self.assertEqual(d.output(second), ("", ""))
            self.assertIsNone(show.poll(), "the first copy ended")
            self.assertEqual(d.windows(), [window])
            # It still draws: the gradient stands at the left edge.
            self.assertEqual(d.pixel(20, 300), picture.band_colour(300, 600))
            d.move(3, 3)
            d.key("space")
            self.assertEqual(d.wait_exit(show, 5), 0)
            self.assertEqual(d.pointer(), (400, 300))

    def test_a_signal_arriving_twice_still_closes_once_and_cleanly(self):
        def run(d, first, second):
            show = d.start(ZARVO)
            d.wait_for_window()
            time.sleep(4)
            d.move(5, 590)
            show.send_signal(signal.Signals[first])
            show.send_signal(signal.Signals[second])
            self.assertEqual(d.wait_exit(show, 2), 0)
            self.assertEqual(d.pointer(), (400, 300))
            self.assertEqual(d.output(show), ("", ""))
            self.assertEqual(d.windows(), [])

        pairs = (("SIGTERM", "SIGTERM"), ("SIGTERM", "SIGINT"), ("SIGINT", "SIGTERM"))
        harness.side_by_side(self, [dict(first=a, second=b) for a, b in pairs], run)


if __name__ == "__main__":
    harness.main()
