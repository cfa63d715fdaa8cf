"""The program and the session bus. Without one it starts none: asked for
the session bus where there is none, libdbus launches one for the display
(dbus-launch and a dbus-daemon) that lives on until the X server ends.
With one, the full-screen show asks it to keep screen savers away, under its
own name, and a screen saver's display mode asks nothing of it."""

import signal
import sys
import unittest

import daemons
import harness

ZARVO = harness.binary()


def drawn(d):
    return d.screenshot()[2].count(0) < d.width * d.height * 3


def by_key(d, show):
    d.key("space")
    return 0


def by_sigterm(d, show):
    d.signal(show, signal.SIGTERM)
    return -signal.SIGTERM


WAYS = {
    "full screen, ended by a key": ([], by_key),
    "display mode on the root window, ended by SIGTERM": (["-root"], by_sigterm),
}


def run_and_end(test, d, box, args, end, env=None, meanwhile=None):
    """Runs the program with the sandbox's environment until it draws, then
    meanwhile(show) if given (what to see of it while it runs), ends it and
    checks it ended as that way of ending should."""
    show = d.start([ZARVO] + args, dict(box.env, **(env or {})))
    test.assertTrue(d.wait_for(lambda: show.poll() is None and drawn(d), 20, 0.2),
                    "the show drew nothing")
    if meanwhile is not None:
        meanwhile(show)
    status = end(d, show)
    test.assertEqual(d.wait_exit(show, harness.ENDS), status)
    test.assertEqual(d.output(show), ("", ""))


class NoSessionBus(unittest.TestCase):
    def test_no_process_outlives_the_show(self):
        for name, (args, end) in WAYS.items():
            with self.subTest(name), harness.Display(800, 600) as d, \
                    daemons.Sandbox(d, ZARVO, own_user=False) as box:
                run_and_end(self, d, box, args, end)
                harness.wait_until(lambda: not box.marked(), harness.ENDS)
                self.assertEqual(box.marked(), [], "left running: %s" % daemons.describe(box.marked()))


class WithSessionBus(unittest.TestCase):
    def test_the_show_keeps_screen_savers_away_under_its_own_name(self):
        wheres = ("named by DBUS_SESSION_BUS_ADDRESS", "at $XDG_RUNTIME_DIR/bus")
        for where in wheres:
            with self.subTest(where), harness.Display(800, 600) as d, \
                    daemons.Sandbox(d, ZARVO, own_user=False) as box:
                path = box.runtime + "/bus" if where == wheres[1] else None
                with daemons.SessionBus(d, box, path) as bus:
                    env = bus.env if path is None else {}
                    inhibits = []

                    def asked(show):
                        # Asked while it runs: not a call on its way out.
                        inhibits.extend(harness.wait_until(lambda: bus.calls("Inhibit"),
                                                           harness.ENDS) or [])
                        self.assertIsNone(show.poll(), "the show ended")

                    run_and_end(self, d, box, [], by_key, env, asked)
                    self.assertEqual([a for _, a in inhibits], [["zarvo", "Showing zarvo"]])
                self.assertEqual(box.marked(), [], daemons.describe(box.marked()))

    def test_a_display_mode_asks_nothing_of_it(self):
        with harness.Display(800, 600) as d, daemons.Sandbox(d, ZARVO, own_user=False) as box:
            with daemons.SessionBus(d, box) as bus:
                def quiet(show):
                    # What it would ask, it asks as it starts: a bounded
                    # watch after the first drawing, the bound printed.
                    calls = harness.wait_until(bus.calls, harness.ABSENCE)
                    print("%s on the bus within %.1f s of the first drawing"
                          % (calls or "no call", harness.ABSENCE), file=sys.stderr)
                    self.assertIsNone(show.poll(), "the show ended")

                run_and_end(self, d, box, ["-root"], by_sigterm, bus.env, quiet)
                self.assertEqual(bus.calls(), [])


if __name__ == "__main__":
    harness.main()
