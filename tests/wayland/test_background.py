"""-root on a Wayland compositor with layer-shell, as a display mode is on X:
a show of its own on the background layer of every output, behind the
windows and seen around them, ended by SIGTERM (which it dies of) and by no
key or click; with $SWAYLOCK_PLUGIN_OUTPUT_NAME, as a locker that runs display
modes starts one for each output on a connection it hands over
($WAYLAND_SOCKET), on that output alone. On sway 1.7 (two outputs) and
kwin_wayland 5.27."""

import os
import signal
import socket
import unittest

import compositors
import shows

ZARVO = compositors.harness.binary()
WINDOW = (100, 80, 300, 200)  # left, top, width, height of a floating window


class OnSway(unittest.TestCase):
    def open_window(self, c):
        """weston-flower floating at WINDOW on the first output, with no border."""
        window = c.start(["weston-flower"])
        self.assertTrue(compositors.harness.wait_until(
            lambda: [v for v in c.views() if v.get("pid") == window.pid], 10),
            "no window: %s" % (c.output(window),))
        left, top, width, height = WINDOW
        criteria = "[pid=%d]" % window.pid
        for command in (["floating", "enable"], ["border", "none"],
                        ["resize", "set", str(width), str(height)],
                        ["move", "position", str(left), str(top)]):
            c.swaymsg(criteria, *command)
        rect = [v["rect"] for v in c.views() if v.get("pid") == window.pid][0]
        self.assertEqual((rect["x"], rect["y"], rect["width"], rect["height"]), WINDOW)
        return window

    def test_on_every_outputs_background_behind_a_window_no_input_ending_it(self):
        titles = {"HEADLESS-1": shows.x_title(ZARVO, 800, 600),
                  "HEADLESS-2": shows.x_title(ZARVO, 640, 480)}
        with compositors.Sway([(800, 600), (640, 480)], pointer=True) as c:
            self.open_window(c)
            show = c.start([ZARVO, "-root"], {"DISPLAY": None})
            # The second output's title card as X's, and the first's around the window.
            shot = c.wait_for_screen(lambda s: shows.differences(s, titles["HEADLESS-2"])[0] == 0,
                                     20, output="HEADLESS-2")
            self.assertIsNotNone(shot, "no title card as X's on HEADLESS-2: %s" % (c.output(show),))
            c.move_pointer(50, 50)  # away from the window, over the background
            title = titles["HEADLESS-1"]
            # Around the window, X's title but for the cursor (sway draws it
            # into the output: at most its 16 x 24 pixels).
            around = c.wait_for_screen(
                lambda s: shows.differences(shows.blanked(s, WINDOW),
                                            shows.blanked(title, WINDOW))[0] <= 384,
                20, output="HEADLESS-1")
            self.assertIsNotNone(around, "the show is not seen around the window")
            # The window over it: its flower, not the show, where it lies (the
            # show seen through the clear part around the petals).
            within = shows.differences(around, title)[0] - shows.differences(
                shows.blanked(around, WINDOW), shows.blanked(title, WINDOW))[0]
            self.assertGreater(within, WINDOW[2] * WINDOW[3] // 10, "the show is over the window")
            # Input is the desktop's: a key and a click over the background end nothing.
            c.key("space")
            c.click()
            ended = compositors.harness.wait_until(lambda: show.poll() is not None, 2)
            self.assertFalse(ended, "input ended it: %s" % (c.output(show),))
            os.kill(show.pid, signal.SIGTERM)
            self.assertEqual(c.wait_exit(show, 10), -signal.SIGTERM)
            self.assertEqual(c.output(show), ("", ""))
            self.assertIsNotNone(c.wait_for_screen(shows.bare, 10, output="HEADLESS-2"),
                                 "a show stayed on HEADLESS-2")

    def test_one_output_named_by_the_locker_on_the_connection_it_hands_over(self):
        on_x = shows.x_title(ZARVO, 640, 480)
        with compositors.Sway([(800, 600), (640, 480)]) as c:
            handed = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            handed.connect(os.path.join(c.runtime, c.socket))
            fd = handed.fileno()
            show = c.start([ZARVO, "-root"],
                           {"DISPLAY": None, "WAYLAND_DISPLAY": None, "WAYLAND_SOCKET": str(fd),
                            "SWAYLOCK_PLUGIN_OUTPUT_NAME": "HEADLESS-2"}, pass_fds=(fd,))
            handed.close()
            shot = c.wait_for_screen(lambda s: shows.differences(s, on_x)[0] == 0, 20,
                                     output="HEADLESS-2")
            self.assertIsNotNone(shot, "no title card as X's on HEADLESS-2: %s" % (c.output(show),))
            self.assertTrue(shows.bare(c.screenshot("HEADLESS-1")), "a show on HEADLESS-1 too")
            os.kill(show.pid, signal.SIGTERM)
            self.assertEqual(c.wait_exit(show, 10), -signal.SIGTERM)
            self.assertEqual(c.output(show), ("", ""))


class OnKWin(unittest.TestCase):
    def test_behind_a_window_and_seen_around_it_ended_by_sigterm(self):
        on_x = shows.x_title(ZARVO, 800, 600)
        with compositors.KWin(800, 600) as c:
            window = c.start(["weston-flower"])
            show = c.start([ZARVO, "-root"], {"DISPLAY": None})

            def around_window(s):
                count = shows.differences(s, on_x)[0]
                return shows.has_title(s) and 0 < count < 800 * 600 // 2

            shot = c.wait_for_screen(around_window, 30)
            self.assertIsNotNone(shot, "no title card with a window over it: %s %s"
                                 % (c.output(show), c.output(window)))
            c.key("space")
            c.click()
            self.assertFalse(compositors.harness.wait_until(lambda: show.poll() is not None, 2),
                             "input ended it: %s" % (c.output(show),))
            os.kill(show.pid, signal.SIGTERM)
            self.assertEqual(c.wait_exit(show, 10), -signal.SIGTERM)
            self.assertEqual(c.output(show), ("", ""))


if __name__ == "__main__":
    compositors.harness.main()
