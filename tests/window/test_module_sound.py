"""The sound of display modes: a screen saver runs one copy for each monitor,
and of all the copies on one display only one plays zarvo.wav. Each copy's
sound goes to a file of its own through SDL's file-writing audio driver."""

import os
import signal
import sys
import unittest

import daemons
import harness
import multihead
import xwindows

ZARVO = harness.binary()


def written(path):
    return os.path.getsize(path) if os.path.exists(path) else 0


class OneLoopPerDisplay(unittest.TestCase):
    def check_one_plays(self, d, box, starts):
        """starts: one (arguments, DISPLAY) for each copy."""
        outputs = [os.path.join(box.top, "sound-%d.raw" % i) for i in range(len(starts))]
        shows = [d.start([box.program] + args,
                         dict(box.env, DISPLAY=display, SDL_AUDIODRIVER="disk",
                              SDL_DISKAUDIOFILE=out, SDL_DISKAUDIODELAY="10"))
                 for (args, display), out in zip(starts, outputs)]
        # Two passes of the three-second loop, by one of them at least.
        self.assertTrue(harness.wait_until(lambda: max(map(written, outputs)) > 1 << 20, 30),
                        "no copy played")
        # And no second one, nor an end, for a while after.
        harness.wait_until(lambda: (any(s.poll() is not None for s in shows) or
                                    sum(written(out) > 0 for out in outputs) > 1),
                           harness.ABSENCE)
        print("one copy playing, all running, %.1f s on" % harness.ABSENCE, file=sys.stderr)
        self.assertEqual([s.poll() for s in shows], [None] * len(shows))
        playing = [out for out in outputs if written(out) > 0]
        self.assertEqual(len(playing), 1, "copies that played: %d" % len(playing))
        for show in shows:
            d.signal(show, signal.SIGTERM)
        for show in shows:
            self.assertEqual(d.wait_exit(show, harness.ENDS), -signal.SIGTERM)
            self.assertEqual(d.output(show), ("", ""))

    def test_two_windows_on_one_screen(self):
        with harness.Display(800, 600) as d, xwindows.Client(d.name) as x, \
                daemons.Sandbox(d, ZARVO, sound=True, own_user=False) as box:
            windows = [x.create(0, 0, 400, 600), x.create(400, 0, 400, 600)]
            self.check_one_plays(d, box, [(["-window-id", hex(w)], d.name) for w in windows])

    def test_the_root_windows_of_two_screens(self):
        with multihead.SeparateScreens(800, 600) as d, \
                daemons.Sandbox(d, ZARVO, sound=True, own_user=False) as box:
            self.check_one_plays(d, box, [(["-root"], d.name + ".0"), (["-root"], d.name + ".1")])


if __name__ == "__main__":
    harness.main()
