"""The full-screen show top-most where the compositor offers layer-shell: on
the overlay layer, above a panel (the top layer) and, with its cover, above a
full-screen window on another output on sway 1.7; above an overlay surface
another program made before it started (a notification, another screen
saver) on kwin_wayland 5.27. sway 1.7 draws each overlay surface below those
made before it, whoever makes it (two of the test's own show it): there the
show is above everything but those. (Where no layer-shell is offered, on
weston and mutter, it is a full-screen toplevel: test_weston.py,
test_mutter.py.)"""

import json
import os
import unittest

import compositors
import layer_client
import shows

ZARVO = compositors.harness.binary()
RED = (255, 0, 0)
BLUE = (0, 0, 255)


class OnSway(unittest.TestCase):
    def test_above_a_panel_and_a_full_screen_window_on_another_output(self):
        on_x = shows.x_title(ZARVO, 800, 600)
        with compositors.Sway([(800, 600), (640, 480)]) as c:
            window = c.start(["weston-flower"])
            self.assertTrue(compositors.harness.wait_until(
                lambda: [v for v in c.views() if v.get("pid") == window.pid], 10),
                "weston-flower made no window: %s" % (c.output(window),))
            c.swaymsg("[pid=%d]" % window.pid, "move", "container", "to", "output", "HEADLESS-2")
            c.swaymsg("[pid=%d]" % window.pid, "fullscreen", "enable")
            views = [v for v in c.views() if v.get("pid") == window.pid]
            self.assertEqual([(v["output"], v["fullscreen_mode"]) for v in views],
                             [("HEADLESS-2", 1)])
            # A panel as tall as the output, pushing windows aside.
            with compositors.UserLayer(c, "top", RED, 0, 0, layer_client.EVERY_EDGE, 600, "HEADLESS-1"):
                self.assertIsNotNone(c.wait_for_screen(lambda s: shows.one_colour(s, RED), 5,
                                                       output="HEADLESS-1"))
                show = c.start(ZARVO, {"DISPLAY": None})
                title = c.wait_for_screen(shows.has_title, 15, output="HEADLESS-1")
                self.assertIsNotNone(title, "no title card: %s" % (c.output(show),))
                count, first = shows.differences(title, on_x)
                self.assertEqual(count, 0, "title card unlike X's: %s" % first)
                self.assertIsNotNone(c.wait_for_screen(shows.all_black, 5, output="HEADLESS-2"),
                                     "the full-screen window is not covered")
                c.key("space")
                self.assertEqual(c.wait_exit(show, 5), 0)
                self.assertEqual(c.output(show), ("", ""))
                # What was under it is seen again.
                self.assertIsNotNone(c.wait_for_screen(lambda s: shows.one_colour(s, RED), 5,
                                                       output="HEADLESS-1"))
                self.assertIsNotNone(c.wait_for_screen(lambda s: not shows.all_black(s), 5,
                                                       output="HEADLESS-2"))


class OnKWin(unittest.TestCase):
    def test_above_an_overlay_made_before_it(self):
        on_x = shows.x_title(ZARVO, 800, 600)
        with compositors.KWin(800, 600) as c:
            with compositors.UserLayer(c, "overlay", RED):
                self.assertIsNotNone(c.wait_for_screen(lambda s: shows.one_colour(s, RED), 10),
                                     "the test's overlay is not seen")
                show = c.start(ZARVO, {"DISPLAY": None})
                title = c.wait_for_screen(shows.has_title, 20)
                self.assertIsNotNone(title, "no title card: %s" % (c.output(show),))
                count, first = shows.differences(title, on_x)
                self.assertEqual(count, 0, "title card unlike X's: %s" % first)
                c.key("space")
                self.assertEqual(c.wait_exit(show, 5), 0)
                self.assertIsNotNone(c.wait_for_screen(lambda s: shows.one_colour(s, RED), 10))


if __name__ == "__main__":
    compositors.harness.main()
