"""The show in an ordinary window of its own (-window), for trying it out: one
decorated, titled window of 800 x 600 or -geometry's size and place, showing
the show; ended with status 0 by its window manager's close, by a key in it
or by SIGINT and SIGTERM, and not by a click (which only focuses a window);
the pointer left shown and where it was; no single-copy lock, so two of them
run side by side; resized, the show starts again at the window's new size.

Xvfb runs no window manager: a key goes to the window under the pointer, and
the close is sent as one sends it, a WM_DELETE_WINDOW message."""

import signal
import time
import unittest

import harness
import picture
import xwindows

ZARVO = harness.binary()

SCREEN = (1024, 768)


def screen():
    return harness.Display(*SCREEN)


def ordinary(test, d, window):
    """Checks what makes the window an ordinary one: named zarvo, of the normal
    kind, taking focus and the close request, left to the window manager."""
    properties = d.tool("xprop", "-id", window)
    test.assertIn('WM_NAME(STRING) = "zarvo"', properties)
    test.assertIn("_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NORMAL", properties)
    test.assertIn("WM_DELETE_WINDOW", properties)
    test.assertNotIn("_NET_WM_STATE_ABOVE", properties)
    test.assertNotIn("_NET_WM_STATE_SKIP_TASKBAR", properties)
    test.assertIn("Override Redirect State: no", d.tool("xwininfo", "-id", window))


class OwnWindow(unittest.TestCase):
    def test_one_ordinary_window_of_the_size_and_place_asked_shows_the_show(self):
        centred = ((SCREEN[0] - 800) // 2, (SCREEN[1] - 600) // 2, 800, 600)
        cases = [
            dict(args=["-window"], box=centred),
            dict(args=["--window", "--geometry", "640x480"],
                 box=((SCREEN[0] - 640) // 2, (SCREEN[1] - 480) // 2, 640, 480)),
            dict(args=["-window", "-geometry", "640x480+30+40"], box=(30, 40, 640, 480)),
            dict(args=["-geometry", "=300x200-10-20", "-window"],
                 box=(SCREEN[0] - 300 - 10, SCREEN[1] - 200 - 20, 300, 200)),
        ]

        def run(d, args, box):
            d.keep()  # the pointer's place is judged after the program has gone
            with xwindows.Client(d.name) as x:
                d.move(5, 5)
                show = d.start([ZARVO] + args)
                window = d.wait_for_window()
                self.assertEqual(d.geometry(window), box)
                ordinary(self, d, window)
                shot = picture.wait_for_bands(d, box)
                self.assertIsNotNone(shot, "no whole backdrop in the window")
                self.assertEqual(d.windows(), [window], "one window only")
                # Around it, the screen as it was.
                left, top, width, height = box
                if left > 0:
                    self.assertEqual(d.pixel(left - 1, top + height // 2, shot), (0, 0, 0))
                if top + height < SCREEN[1]:
                    self.assertEqual(d.pixel(left + width // 2, top + height, shot), (0, 0, 0))
                # The pointer is the desktop's: shown over the window, where it was put.
                d.move(left + 20, top + 20)
                self.assertTrue(x.cursor_shown(), "the pointer is hidden over the window")
                started = time.monotonic()
                x.close_window(int(window, 16))
                self.assertEqual(d.wait_exit(show, harness.ENDS), 0)
                print("%s: closed %.0f ms after the request"
                      % (" ".join(args), 1000 * (time.monotonic() - started)))
                self.assertEqual(d.output(show), ("", ""))
                self.assertEqual(d.pointer(), (left + 20, top + 20), "the pointer moved")

        harness.side_by_side(self, cases, run, display=lambda case: screen())

    def test_a_key_in_it_ends_it_and_a_click_does_not(self):
        with screen() as d:
            d.move(5, 5)
            show = d.start([ZARVO, "-window", "-geometry", "640x480+100+100"])
            d.wait_for_window()
            # Without a window manager the keys go to the window under the pointer.
            d.move(400, 300)
            self.assertTrue(picture.wait_for_title(d, (100, 100, 640, 480)), "no title")
            d.click(1)
            d.click(3)
            # Handled within a frame; the figures come seconds later, after the title.
            self.assertTrue(picture.wait_for_drawing(d, show, (100, 100, 640, 480)),
                            "no figure came after the clicks")
            self.assertIsNone(show.poll(), "a click ended the show")
            started = time.monotonic()
            d.key("space")
            self.assertEqual(d.wait_exit(show, harness.ENDS), 0)
            print("ended %.0f ms after the key" % (1000 * (time.monotonic() - started)))
            self.assertEqual(d.output(show), ("", ""))

    def test_sigint_and_sigterm_close_it_as_they_close_the_show(self):
        def run(d, number):
            show = d.start([ZARVO, "-window"])
            d.wait_for_window()
            self.assertTrue(picture.wait_for_title(d), "no title")
            d.signal(show, number)
            self.assertEqual(d.wait_exit(show, harness.ENDS), 0)
            self.assertEqual(d.output(show), ("", ""))

        harness.side_by_side(self, [dict(number=signal.SIGINT), dict(number=signal.SIGTERM)], run,
                             display=lambda case: screen())

    def test_two_run_side_by_side_with_no_single_copy_lock(self):
        with screen() as d:
            boxes = [(0, 0, 400, 300), (500, 400, 400, 300)]
            shows = [d.start([ZARVO, "-window", "-geometry", "%dx%d+%d+%d" % (w, h, x, y)])
                     for x, y, w, h in boxes]
            windows = d.wait_for_windows(2)
            self.assertIsNotNone(windows, "not two windows: %s" % d.windows())
            for box in boxes:
                self.assertIsNotNone(picture.wait_for_bands(d, box), "no backdrop in %s" % (box,))
            self.assertEqual([s.poll() for s in shows], [None, None])
            # And beside the full-screen show, whose lock it neither takes nor minds.
            full = d.start(ZARVO)
            self.assertIsNotNone(d.wait_for_windows(3), "no full-screen show beside them")
            d.key("space")  # to the full-screen show, which has the focus
            self.assertEqual(d.wait_exit(full, harness.ENDS), 0)
            with xwindows.Client(d.name) as x:
                for window in windows:
                    x.close_window(int(window, 16))
            for show in shows:
                self.assertEqual(d.wait_exit(show, harness.ENDS), 0)
                self.assertEqual(d.output(show), ("", ""))

    def test_resized_it_starts_again_at_the_new_size(self):
        with screen() as d:
            show = d.start([ZARVO, "-window", "-geometry", "400x300+20+30"])
            window = d.wait_for_window()
            self.assertIsNotNone(picture.wait_for_bands(d, (20, 30, 400, 300)), "no backdrop")
            for width, height in ((700, 500), (300, 600)):
                d.tool("xdotool", "windowsize", window, str(width), str(height))
                self.assertIsNotNone(picture.wait_for_bands(d, (20, 30, width, height)),
                                     "no backdrop at %dx%d" % (width, height))
            self.assertEqual(d.windows(), [window], "the window was made anew")
            d.move(100, 100)
            d.key("space")
            self.assertEqual(d.wait_exit(show, harness.ENDS), 0)


if __name__ == "__main__":
    harness.main()
