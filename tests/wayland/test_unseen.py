"""The show while no one sees it (unseen.py's ways: a lock over it, its
workspace left, its window minimised), on sway 1.7 and kwin_wayland 5.27: it
stops drawing (at most a wake-up a second, and so no commit),
and once it is seen again draws on from where it was, every pixel the
backdrop's or a figure's."""

import os
import signal
import time
import unittest

import compositors
import shows
import unseen

ZARVO = compositors.harness.binary()

# The longest stretch the show spends without drawing (the title's, a set's
# last pause) is 3 s: a show that still draws while unseen does within this.
LONGEST_PAUSE = 3.0
WINDOW = 4.0


class Stops:
    def ways(self):
        raise NotImplementedError

    def test_it_stops_while_unseen_and_draws_on_once_seen(self):
        for way_class in self.ways():
            with self.subTest(way=way_class.name), self.compositor() as c, way_class(c) as way:
                show = c.start(ZARVO, {"DISPLAY": None})
                self.assertIsNotNone(c.wait_for_screen(shows.has_title, 20),
                                     "no title card: %s" % (c.output(show),))
                way.hide()
                # It stops drawing at once, or once the pause it was in
                # ends: quiet for longer than any pause, within fifteen.
                self.assertTrue(unseen.settled(show.pid, LONGEST_PAUSE + 0.5, 15),
                                "it went on waking while unseen")
                before = unseen.Counters(show.pid)
                # A bounded absence: WINDOW seconds with at most a wake-up a
                # second (a process that does not wake sends nothing).
                time.sleep(WINDOW)
                spent = unseen.Counters(show.pid) - before
                self.assertLessEqual(spent.wakeups, WINDOW, "woke %d times in %g s"
                                     % (spent.wakeups, WINDOW))
                way.reveal()
                first = c.wait_for_screen(lambda s: shows.figures_over_backdrop(s)[0] > 0, 10)
                self.assertIsNotNone(first, "no figure once seen again")
                later = c.wait_for_screen(lambda s: s[2] != first[2], 10)
                self.assertIsNotNone(later, "the screen did not change once seen again")
                figures, wrong = shows.figures_over_backdrop(later)
                self.assertEqual(wrong[:5], [], "%d pixels wrong once seen again" % len(wrong))
                self.assertIsNone(show.poll(), c.output(show))
                os.kill(show.pid, signal.SIGTERM)
                self.assertEqual(c.wait_exit(show, 5), 0, c.output(show))


class OnSway(Stops, unittest.TestCase):
    def compositor(self):
        return compositors.Sway([(800, 600)])

    def ways(self):
        return [unseen.SwayLock, unseen.SwayWorkspace]


class OnKWin(Stops, unittest.TestCase):
    def compositor(self):
        return compositors.KWin(800, 600)

    def ways(self):
        return [unseen.KWinMinimised]


if __name__ == "__main__":
    compositors.harness.main()
