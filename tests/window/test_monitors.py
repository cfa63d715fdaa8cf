"""The show with more than one monitor: it runs on the primary one, every
other monitor is black for as long as it runs, and input on any of them
ends it."""

import signal
import time
import unittest

import harness
import multihead
import picture
import xwindows

ZARVO = harness.binary()


def region_colours(shot, box, step=4):
    """The colours seen in box (x, y, width, height) of shot, sampled every step pixels."""
    width, _, data = shot
    left, top, w, h = box
    seen = set()
    for y in range(top, top + h, step):
        for x in range(left, left + w, step):
            i = (y * width + x) * 3
            seen.add(tuple(data[i:i + 3]))
    return seen


def windows_by_geometry(d):
    return {place: w for w, place in d.mapped().items()}


class OtherMonitors(unittest.TestCase):
    def start(self, d):
        """The show started on d: (process, its window, the cover of the other monitor)."""
        show = d.start(ZARVO)
        mapped = d.wait_for_windows(2, harness.ENDS)
        self.assertIsNotNone(mapped, "not two windows: %s" % d.windows())
        by_place = windows_by_geometry(d)
        primary = d.monitors[d._primary]
        other = d.monitors[1 - d._primary]
        self.assertEqual(set(by_place), {primary, other}, "the windows do not fit the monitors")
        return show, by_place[primary], by_place[other]

    def test_the_other_monitor_is_black_and_input_on_either_ends_the_show(self):
        def click_on_cover(d, cover, main):
            x, y, w, h = d.geometry(cover)
            d.move(x + w // 2, y + h // 2)
            d.click(1)

        def key_to_cover(d, cover, main):
            d.tool("xdotool", "windowfocus", "--sync", cover)
            d.key("space")

        def key_to_show(d, cover, main):
            d.key("q")

        cases = [(0, click_on_cover), (1, click_on_cover), (0, key_to_cover), (1, key_to_show)]
        for primary, action in cases:
            with self.subTest(primary=primary, action=action.__name__), \
                    multihead.Monitors(2, primary=primary) as d:
                show, main, cover = self.start(d)
                here, there = d.monitors[primary], d.monitors[1 - primary]
                shot = picture.wait_for_bands(
                    d, here, also=lambda s: region_colours(s, there) == {(0, 0, 0)})
                self.assertIsNotNone(shot, "no whole backdrop on the primary monitor, "
                                     "no black on the other")
                self.assertIn("_NET_WM_STATE_ABOVE", d.tool("xprop", "-id", cover, "_NET_WM_STATE"))
                self.assertIn("_NET_WM_STATE_SKIP_TASKBAR",
                              d.tool("xprop", "-id", cover, "_NET_WM_STATE"))

                # Something shown over the cover and taken away again: black once more.
                with xwindows.Client(d.name) as x:
                    over = x.create(there[0] + 100, there[1] + 100, 300, 200)
                    self.assertEqual(d.pixel(there[0] + 150, there[1] + 150), xwindows.GREY)
                    x.destroy(over)
                self.assertIsNotNone(d.wait_for_screen(
                    lambda s: region_colours(s, there) == {(0, 0, 0)}, harness.ENDS),
                    "the other monitor not black again")
                self.assertIsNone(show.poll())

                d.move(there[0] + 17, there[1] + 23)
                action(d, cover, main)
                acted = time.monotonic()
                self.assertEqual(d.wait_exit(show, harness.ENDS), 0)
                print("%s: ended %.0f ms after it" % (action.__name__,
                                                       1000 * (time.monotonic() - acted)))
                # The pointer goes to the centre of the show's own monitor.
                self.assertEqual(d.pointer(), (here[0] + here[2] // 2, here[1] + here[3] // 2))
                self.assertEqual(d.windows(), [])
                self.assertEqual(d.output(show), ("", ""))

    def test_a_modifier_held_from_the_start_survives_the_focus_moving_between_them(self):
        with multihead.Monitors(2) as d:
            d.tool("xdotool", "keydown", "Control_L")
            show, main, cover = self.start(d)
            self.assertTrue(picture.wait_for_title(d, d.monitors[d._primary]), "no title card")
            for window in (cover, main, cover):
                d.tool("xdotool", "windowfocus", "--sync", window)
            self.assertTrue(harness.stays_running(show, "the focus moved cover, show, cover"),
                            "a key held since before the start ended the show")
            d.tool("xdotool", "keyup", "Control_L")
            self.assertTrue(harness.stays_running(show, "the key went up"),
                            "letting the key go ended the show")
            d.key("Control_L")
            self.assertEqual(d.wait_exit(show, harness.ENDS), 0, "a fresh press counts")

    def test_sigterm_ends_it_with_both_windows(self):
        with multihead.Monitors(2) as d:
            show, _, _ = self.start(d)
            self.assertTrue(picture.wait_for_title(d, d.monitors[d._primary]), "no title card")
            d.signal(show, signal.SIGTERM)
            self.assertEqual(d.wait_exit(show, harness.ENDS), 0)
            self.assertEqual(d.windows(), [])


class SeparateScreens(unittest.TestCase):
    def test_the_show_alone_on_the_first_screen(self):
        # SDL lists the second X screen's monitor at the same place as the
        # first's and can put no window on it: a cover would only hide the show.
        with multihead.SeparateScreens(800, 600) as d:
            show = d.start(ZARVO)
            window = d.wait_for_window()
            self.assertIsNotNone(picture.wait_for_bands(d), "the show is hidden")
            self.assertEqual(d.windows(), [window])
            self.assertEqual(d.geometry(window), (0, 0, 800, 600))
            d.key("space")
            self.assertEqual(d.wait_exit(show, harness.ENDS), 0)


if __name__ == "__main__":
    harness.main()
