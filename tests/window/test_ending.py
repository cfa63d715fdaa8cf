"""Every way the show ends on a real X server, and what does not end it."""

import signal
import time
import unittest

import harness
import picture
import xwindows

ZARVO = harness.binary()


class Ending(unittest.TestCase):
    """Every way to end the show puts the pointer back at the centre, shows no
    window any more and exits with status 0, promptly."""

    ACTIONS = {
        "space key": lambda d, p: d.key("space"),
        "letter key": lambda d, p: d.key("q"),
        "escape key": lambda d, p: d.key("Escape"),
        "shift key alone": lambda d, p: d.key("Shift_L"),
        "left click": lambda d, p: d.click(1),
        "right click": lambda d, p: d.click(3),
        "SIGTERM": lambda d, p: p.send_signal(signal.SIGTERM),
        "SIGINT": lambda d, p: p.send_signal(signal.SIGINT),
        # The terminal or session going away, the quit key, and signals nobody here asked for.
        "SIGHUP": lambda d, p: p.send_signal(signal.SIGHUP),
        "SIGQUIT": lambda d, p: p.send_signal(signal.SIGQUIT),
        "SIGUSR1": lambda d, p: p.send_signal(signal.SIGUSR1),
        "SIGALRM": lambda d, p: p.send_signal(signal.SIGALRM),
    }

    # The moments of the show each way is tried at, waited for as they show.
    MOMENTS = {
        "a figure being drawn": picture.wait_for_drawing,
        "the title card's pause": lambda d, show: picture.wait_for_title(d),
    }

    def end_and_check(self, d, action, moment):
        show = d.start(ZARVO)
        d.wait_for_window()
        d.keep()  # the server as the program leaves it, for the pointer's place
        self.assertTrue(self.MOMENTS[moment](d, show), "never came to " + moment)
        self.assertIsNone(show.poll(), "the show ended by itself")
        d.move(17, 23)
        started = time.monotonic()
        self.ACTIONS[action](d, show)
        acted = time.monotonic()
        status = d.wait_exit(show, harness.ENDS)
        print("%s in %s: ended %.0f ms after it (%.0f ms after it began)"
              % (action, moment, 1000 * (time.monotonic() - acted),
                 1000 * (time.monotonic() - started)))
        self.assertEqual(status, 0)
        self.assertEqual(d.pointer(), (400, 300))
        self.assertEqual(d.windows(), [])
        self.assertEqual(d.output(show), ("", ""))

    def test_each_key_click_and_signal(self):
        # The cases wait side by side, each on a server cleared since the
        # last, the longer ones first.
        cases = [dict(action=name, moment=moment) for moment in self.MOMENTS
                 for name in self.ACTIONS]
        harness.side_by_side(self, cases, self.end_and_check, lanes=8)

    def test_pointer_movement_does_not_end_it(self):
        with harness.Display(800, 600) as d:
            show = d.start(ZARVO)
            d.wait_for_window()
            self.assertTrue(picture.wait_for_title(d), "no title card")
            for x, y in ((10, 10), (790, 590), (400, 100), (5, 300)):
                d.move(x, y)
            self.assertTrue(harness.stays_running(show, "the pointer's movements"),
                            "moving the pointer ended the show")
            d.key("space")
            self.assertEqual(d.wait_exit(show, harness.ENDS), 0)

    def test_modifier_held_before_the_start_does_not_end_it(self):
        # As when the program is started from a desktop short-cut.
        with harness.Display(800, 600) as d:
            d.keep()  # else the keys go up again as the server resets
            d.tool("xdotool", "keydown", "Super_L")
            d.tool("xdotool", "keydown", "Control_L")
            show = d.start(ZARVO)
            d.wait_for_window()
            # Running its show, with the keys' state taken as the window came.
            self.assertTrue(picture.wait_for_title(d), "no title card")
            d.tool("xdotool", "keyup", "Control_L")
            d.tool("xdotool", "keyup", "Super_L")
            self.assertTrue(harness.stays_running(show, "the keys held since before it went up"),
                            "a key held since before the start ended the show")
            d.key("Control_L")
            self.assertEqual(d.wait_exit(show, harness.ENDS), 0, "a fresh modifier press counts")

    def test_sigpipe_is_ignored(self):
        # It only tells a writer that the other end is closed; the write reports that itself.
        with harness.Display(800, 600) as d:
            show = d.start(ZARVO)
            d.wait_for_window()
            d.keep()
            self.assertTrue(picture.wait_for_title(d), "no title card")
            show.send_signal(signal.SIGPIPE)
            self.assertTrue(harness.stays_running(show, "SIGPIPE"), "SIGPIPE ended the show")
            d.move(17, 23)
            d.key("space")
            self.assertEqual(d.wait_exit(show, harness.ENDS), 0)
            self.assertEqual(d.pointer(), (400, 300))
            self.assertEqual(d.output(show), ("", ""))

    def test_modifier_let_go_while_the_window_lacks_the_focus_counts_again(self):
        # Held since before the start; the focus goes elsewhere (a window
        # manager's doing, or a dialog's), the key is let go there, and the
        # focus comes back: the show never heard of that release.
        with harness.Display(800, 600) as d, xwindows.Client(d.name) as x:
            other = x.create(0, 0, 50, 50)
            d.tool("xdotool", "keydown", "Control_L")
            show = d.start(ZARVO)
            shown = d.wait_for(lambda: [w for w in d.windows() if int(w, 16) != other], 10)
            self.assertTrue(shown, "no window appeared")
            self.assertTrue(picture.wait_for_title(d), "no title card")
            # Each step once the server has carried it out.
            d.tool("xdotool", "windowfocus", "--sync", str(other))
            d.tool("xdotool", "keyup", "Control_L")
            d.tool("xdotool", "windowfocus", "--sync", shown[0])
            self.assertTrue(harness.stays_running(show, "the focus came back"),
                            "the show ended before any key was pressed")
            d.key("Control_L")
            self.assertEqual(d.wait_exit(show, harness.ENDS), 0,
                             "a fresh press of the key was ignored")
            self.assertEqual(d.output(show), ("", ""))


if __name__ == "__main__":
    harness.main()
