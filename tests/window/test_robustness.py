"""The real window under rough handling: the display vanishing, a run of
second copies, and a signal arriving twice."""

import os
import signal
import time
import unittest

import harness

ZARVO = harness.binary()


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Robustness(unittest.TestCase):

    def test_the_display_going_away_ends_the_program_promptly(self):
        for moment in (1.5, 5):  # during the title card, and during a figure
            with self.subTest(after=moment), harness.Display(800, 600) as d:
                show = d.start(ZARVO)
                d.wait_for_window()
                time.sleep(moment)
                d._server.kill()
                d._server.wait()
                try:
                    show.wait(5)
                except Exception:
                    self.fail("the program outlived its display by 5 s (%.2f s of CPU)"
                              % cpu_seconds(show.pid))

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
            self.assertEqual(d.pixel(20, 300), (0, 0, 100))
            d.move(3, 3)
            d.key("space")
            self.assertEqual(d.wait_exit(show, 5), 0)
            self.assertEqual(d.pointer(), (400, 300))

    def test_a_signal_arriving_twice_still_closes_once_and_cleanly(self):
        for first, second in ((signal.SIGTERM, signal.SIGTERM), (signal.SIGTERM, signal.SIGINT),
                              (signal.SIGINT, signal.SIGTERM)):
            with self.subTest(first=first.name, second=second.name), harness.Display(800, 600) as d:
                show = d.start(ZARVO)
                d.wait_for_window()
                time.sleep(4)
                d.move(5, 590)
                show.send_signal(first)
                show.send_signal(second)
                self.assertEqual(d.wait_exit(show, 2), 0)
                self.assertEqual(d.pointer(), (400, 300))
                self.assertEqual(d.output(show), ("", ""))
                self.assertEqual(d.windows(), [])


if __name__ == "__main__":
    unittest.main()
