"""The program as the saver of a real xsecurelock (XSECURELOCK_SAVER): it
draws the show in the window xsecurelock gives it and ends with the lock,
leaving no process behind. The lock is opened by a key, with an
authentication module of the test's own that accepts at once (the system's
would ask for a password)."""

import unittest

import daemons
import harness

ZARVO = harness.binary()


class XSecureLock(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        daemons.require("xsecurelock")

    def test_draws_in_its_window_and_ends_with_the_lock(self):
        with harness.Display(800, 600) as d, daemons.Sandbox(d, ZARVO, sound=True) as box:
            accept = box.write("accept", "#!/bin/sh\nexit 0\n", executable=True)
            box.env.update({"XSECURELOCK_SAVER": box.program, "XSECURELOCK_AUTHPROTO": accept})
            lock = d.start(box.as_user(["xsecurelock"]), box.env)
            copies = harness.wait_until(box.running, 20)
            self.assertEqual(len(copies or []), 1, "copies running: %s" % copies)
            self.assertTrue(d.wait_for(lambda: d.pixel(8, 300) == (0, 0, 100), 20, 0.2),
                            "no backdrop in the lock's window")
            self.assertTrue(harness.stays_running(lock, "the backdrop appeared"), "xsecurelock ended")
            d.key("space")
            self.assertEqual(d.wait_exit(lock, harness.ENDS), 0)
            self.assertIsNotNone(daemons.wait_gone(copies[0], harness.ENDS), "the copy outlived the lock")
            harness.wait_until(lambda: not box.marked(), harness.ENDS)
            self.assertEqual(box.marked(), [], "left running: %s" % daemons.describe(box.marked()))


if __name__ == "__main__":
    harness.main()
