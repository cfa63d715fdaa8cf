"""The X server's own idle time, which its built-in blanking and screen
savers that follow it count from: the full-screen show resets it as it
starts (and then every 30 s, as the server's own blanking is at least a
minute); an ordinary window (-window) and a display mode leave it counting,
since a window left behind others must not keep the screen lit and a screen
saver's own display mode must not wake it."""

import time
import unittest

import harness
import picture
import xwindows

ZARVO = harness.binary()


class ServerIdleTime(unittest.TestCase):
    def test_only_the_full_screen_show_resets_it(self):
        cases = [
            dict(args=[], resets=True),
            dict(args=["-window"], resets=False),
            dict(args=["-root"], resets=False),
        ]

        def run(d, args, resets):
            with xwindows.Client(d.name) as x:
                # Idle for a while first, so that a reset stands out from
                # the time the show takes to start.
                harness.wait_until(lambda: x.idle_seconds() >= 1, harness.ENDS)
                idle, since = x.idle_seconds(), time.monotonic()
                show = d.start([ZARVO] + args)
                box = d.geometry(d.wait_for_window()) if "-window" in args else None
                self.assertIsNotNone(picture.wait_for_bands(d, box), "no backdrop")
                shown = time.monotonic()
                now = x.idle_seconds()
                if resets:
                    self.assertLess(now, shown - since, "the idle time went on counting")
                else:
                    # The server counts in milliseconds from its own clock.
                    self.assertGreater(now, idle + shown - since - 0.01, "the idle time was reset")
                d.signal(show)
                d.wait_exit(show, harness.ENDS)

        harness.side_by_side(self, cases, run)


if __name__ == "__main__":
    harness.main()
