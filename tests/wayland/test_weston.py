"""The program native on weston 10, started with no X display: its title card
and figures fill the output as the X show draws them, on the headless backend
(read by weston's own screenshooter) and on the X11 backend (read from its X
server, which gives it a seat: a key ends it there, but not one held since
before the start); on the headless backend it keeps to one copy and ends on
the ending signals."""

import contextlib
import os
import signal
import unittest

import compositors
import shows

ZARVO = compositors.harness.binary()


def lock_bound(c):
    """Whether the single-copy lock of the compositor's socket is held: a file
    named after the socket in the lock folder of the compositor's user (in its
    runtime folder, that user having no other), locked."""
    socket = os.stat(os.path.join(c.runtime, c.socket))
    name = "show-wayland-%d-%d" % (socket.st_dev, socket.st_ino)
    try:
        lock = os.stat(os.path.join(c.runtime, "zarvo", name))
    except FileNotFoundError:
        return False
    # /proc/locks names a file as MAJOR:MINOR:INODE, the first two in hex.
    held = "%02x:%02x:%d" % (os.major(lock.st_dev), os.minor(lock.st_dev), lock.st_ino)
    with open("/proc/locks") as f:
        return any(held in line.split() for line in f)


class Show(unittest.TestCase):
    def test_title_then_figures_fill_the_output_as_on_x(self):
        on_x = shows.x_title(ZARVO, 800, 600)
        for backend in ("headless", "x11"):
            with self.subTest(backend=backend), contextlib.ExitStack() as stack:
                if backend == "headless":
                    c = stack.enter_context(compositors.WestonHeadless(800, 600))
                    # No seat there: the show is ended as a session's end would.
                    end = lambda show: os.kill(show.pid, signal.SIGTERM)  # noqa: E731
                else:
                    d = stack.enter_context(compositors.harness.Display(800, 600))
                    c = stack.enter_context(compositors.WestonOnX(d))
                    end = lambda show: c.key("space")  # noqa: E731
                show = c.start(ZARVO, {"DISPLAY": None})
                title = c.wait_for_screen(shows.has_title, 15)
                self.assertIsNotNone(title, "no title card: %s" % (c.output(show),))
                count, first = shows.differences(title, on_x)
                self.assertEqual(count, 0, "title card unlike X's: %s" % first)
                found = c.wait_for_screen(
                    lambda s: not shows.has_title(s) and shows.figures_over_backdrop(s)[0] > 200,
                    20, 0.5)
                self.assertIsNotNone(found, "no figures came")
                self.assertEqual(shows.figures_over_backdrop(found)[1][:5], [])
                end(show)
                self.assertEqual(c.wait_exit(show, 5), 0)
                self.assertEqual(c.output(show), ("", ""))

    def test_the_frame_rate_lies_over_the_title_as_on_x(self):
        # The headless backend's pixman keeps the buffer it shows until the
        # next comes: each commit's other buffer is waited for.
        on_x = shows.x_title(ZARVO, 800, 600)
        corner = (0, 600 - 90, 260, 90)
        with compositors.WestonHeadless(800, 600) as c:
            show = c.start([ZARVO, "--fps"], {"DISPLAY": None})
            shot = c.wait_for_screen(
                lambda s: shows.has_title(s) and shows.picture.white_pixels(s, corner) > 150, 15)
            self.assertIsNotNone(shot, "no title with the frame rate in its corner: %s"
                                 % (c.output(show),))
            count, first = shows.differences(shows.blanked(shot, corner),
                                             shows.blanked(on_x, corner))
            self.assertEqual(count, 0, "unlike X's title outside the corner: %s" % first)
            # In the corner, the title as X draws it wherever the text is not.
            darker = [(x, y) for y in range(corner[1], corner[1] + corner[3])
                      for x in range(corner[2])
                      if any(a < b for a, b in zip(shows.picture.pixel(shot, x, y),
                                                   shows.picture.pixel(on_x, x, y)))]
            self.assertEqual(darker[:5], [], "the corner darker than X's title")
            before = shows.blanked(shot, (0, 0, 800, 600 - 90))
            changed = c.wait_for_screen(
                lambda s: shows.blanked(s, (0, 0, 800, 600 - 90)) != before, 5)
            self.assertIsNotNone(changed, "the frame rate did not change")
            os.kill(show.pid, signal.SIGTERM)
            self.assertEqual(c.wait_exit(show, 5), 0)
            self.assertEqual(c.output(show), ("", ""))


class Keys(unittest.TestCase):
    def test_a_key_held_before_the_start_ends_nothing_until_pressed_again(self):
        # On the X11 backend, whose seat is the X server's keyboard: the key
        # is down as the show's window gets the keyboard, and let go after.
        with compositors.harness.Display(800, 600) as d, compositors.WestonOnX(d) as c:
            d.keep()  # else the key goes up again as the server resets
            d.tool("xdotool", "keydown", "Control_L")
            show = c.start(ZARVO, {"DISPLAY": None})
            self.assertIsNotNone(c.wait_for_screen(shows.has_title, 15),
                                 "no title card: %s" % (c.output(show),))
            d.tool("xdotool", "keyup", "Control_L")
            # Ended within a second of the key let go, if at all.
            ended = compositors.harness.wait_until(lambda: show.poll() is not None, 1)
            self.assertFalse(ended, "a key held since before the start ended the show")
            c.key("Control_L")
            self.assertEqual(c.wait_exit(show, 5), 0, "a fresh press of the key was ignored")
            self.assertEqual(c.output(show), ("", ""))


class Headless(unittest.TestCase):
    def test_one_copy_and_the_ending_signals(self):
        for number in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=number.name), compositors.WestonHeadless() as c:
                show = c.start(ZARVO, {"DISPLAY": None})
                # Once its single-copy lock is bound, a second copy ends at once.
                self.assertTrue(compositors.harness.wait_until(lambda: lock_bound(c), 10),
                                "no lock taken: %s" % (c.output(show),))
                second = c.start(ZARVO, {"DISPLAY": None})
                self.assertEqual(c.wait_exit(second, 10), 0)
                self.assertEqual(c.output(second), ("", ""))
                self.assertIsNone(show.poll(), "the first copy ended: %s" % (c.output(show),))
                os.kill(show.pid, number)
                self.assertEqual(c.wait_exit(show, 5), 0)
                self.assertEqual(c.output(show), ("", ""))


if __name__ == "__main__":
    compositors.harness.main()
