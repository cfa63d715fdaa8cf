"""The show while no one sees it (unseen.py's ways: a lock over the
full-screen show on sway 1.7 and on kwin_wayland 5.27, a full-screen window
over -root's on sway): it stops drawing (at most a wake-up a second, and so
no commit), and once it is seen again draws on from where it was, every
pixel the backdrop's or a figure's (where the way can show it again: kwin's
lock is never undone). A lock over the full-screen show on the overlay is
what is seen on every output and takes the keys; once it is gone, the keys
are the show's again."""

import os
import signal
import time
import unittest

import compositors
import harness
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
            with self.subTest(way=way_class.name), way_class.compositor() as c, \
                    way_class(c) as way:
                show = c.start([ZARVO] + way.arguments, {"DISPLAY": None})
                self.assertIsNotNone(c.wait_for_screen(shows.has_title, 20),
                                     "no title card: %s" % (c.output(show),))
                way.hide()
                # Every process of the show's (-root has one an output).
                pids = c.running(ZARVO)
                # It stops drawing at once, or once the pause it was in
                # ends: quiet for longer than any pause, within fifteen.
                self.assertTrue(unseen.settled(pids, LONGEST_PAUSE + 0.5, 15),
                                "it went on waking while unseen")
                before = unseen.Counters(pids)
                # A bounded absence: WINDOW seconds with at most a wake-up a
                # second (a process that does not wake sends nothing).
                time.sleep(WINDOW)
                spent = unseen.Counters(pids) - before
                self.assertLessEqual(spent.wakeups, WINDOW, "woke %d times in %g s"
                                     % (spent.wakeups, WINDOW))
                if way.reveals:
                    way.reveal()
                    first = c.wait_for_screen(lambda s: shows.figures_over_backdrop(s)[0] > 0, 10,
                                              output=way.shown_on)
                    self.assertIsNotNone(first, "no figure once seen again")
                    later = c.wait_for_screen(lambda s: s[2] != first[2], 10, output=way.shown_on)
                    self.assertIsNotNone(later, "the screen did not change once seen again")
                    figures, wrong = shows.figures_over_backdrop(later)
                    self.assertEqual(wrong[:5], [], "%d pixels wrong once seen again" % len(wrong))
                self.assertIsNone(show.poll(), c.output(show))
                os.kill(show.pid, signal.SIGTERM)
                self.assertEqual(c.wait_exit(show, 5), way.ended_by_sigterm, c.output(show))


class OnSway(Stops, unittest.TestCase):
    def ways(self):
        return [unseen.SwayLock, unseen.SwayFullScreenWindow]

    def test_a_lock_over_it_takes_the_keys_and_gives_them_back(self):
        with unseen.SwayLock.compositor() as c, unseen.SwayLock(c) as lock:
            show = c.start(ZARVO, {"DISPLAY": None})
            self.assertIsNotNone(c.wait_for_screen(shows.has_title, 20),
                                 "no title card: %s" % (c.output(show),))
            lock.hide()  # seen on every output, the covered one too
            # A password typed: the lock is asked to check it, and the show,
            # which any key of its own ends, goes on.
            c.tool(["wtype", "not the password\n"])
            self.assertTrue(harness.wait_until(lock.asked_to_check, 10),
                            "the lock did not get the keys: %s" % (c.output(lock.locker),))
            self.assertIsNone(show.poll(), "the show took the keys typed into the lock")
            lock.reveal()
            c.key("space")
            self.assertEqual(c.wait_exit(show, 5), 0, "the keyboard did not come back to it")
            self.assertEqual(c.output(show), ("", ""))


class OnKWin(Stops, unittest.TestCase):
    def ways(self):
        return [unseen.KWinLock]


if __name__ == "__main__":
    compositors.harness.main()
