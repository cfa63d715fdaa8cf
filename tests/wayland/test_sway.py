"""The program native on sway 1.7 (headless backend, pixman renderer), started
with no X display: the show on the overlay layer of its output (layer-shell:
no window of sway's) as the X show draws it, black over every other output,
those outputs followed as they come, change and go, the frame rate in its
corner with --fps, ended by a key, one copy at a time."""

import json
import os
import signal
import socket
import sys
import time
import unittest

import compositors
import shows

ZARVO = compositors.harness.binary()


def title_on(c, output=None):
    shot = c.wait_for_screen(shows.has_title, 15, output=output)
    if shot is None:
        raise AssertionError("no title card")
    return shot


def outputs_of(c):
    """The outputs the show (or its covers) lie on, as the screenshots show."""
    names = [o["name"] for o in json.loads(c.swaymsg("-t", "get_outputs"))]
    return sorted(n for n in names if not shows.bare(c.screenshot(n)))


class Show(unittest.TestCase):
    def test_title_then_figures_fill_the_output_as_on_x(self):
        for size in ((800, 600), (1024, 768)):
            with self.subTest(size=size):
                on_x = shows.x_title(ZARVO, *size)
                with compositors.Sway([size]) as c:
                    show = c.start(ZARVO, {"DISPLAY": None})
                    title = title_on(c)
                    count, first = shows.differences(title, on_x)
                    self.assertEqual(count, 0, "title card unlike X's: %s" % first)
                    # On the overlay layer over the whole output, not a window
                    # (its idle inhibition: test_sway_idle.py).
                    self.assertEqual([v for v in c.views() if v.get("pid") == show.pid], [])
                    found = c.wait_for_screen(
                        lambda s: not shows.has_title(s) and shows.figures_over_backdrop(s)[0] > 200,
                        20, 0.5)
                    self.assertIsNotNone(found, "no figures came")
                    figures, wrong = shows.figures_over_backdrop(found)
                    self.assertEqual(wrong[:5], [], "%d pixels wrong" % len(wrong))
                    c.key("space")
                    self.assertEqual(c.wait_exit(show, 5), 0)
                    self.assertEqual(c.output(show), ("", ""))

    def test_the_frame_rate_stands_in_the_corner_over_the_show_as_on_x(self):
        # As the X show draws it: the title card everywhere but the corner,
        # white text there, worked out again within the title's pause.
        on_x = shows.x_title(ZARVO, 800, 600)
        corner = (0, 600 - 90, 260, 90)
        with compositors.Sway([(800, 600)]) as c:
            show = c.start([ZARVO, "--fps"], {"DISPLAY": None})
            shot = c.wait_for_screen(
                lambda s: shows.has_title(s) and shows.picture.white_pixels(s, corner) > 150, 15)
            self.assertIsNotNone(shot, "no title with the frame rate in its corner")
            count, first = shows.differences(shows.blanked(shot, corner),
                                             shows.blanked(on_x, corner))
            self.assertEqual(count, 0, "unlike X's title outside the corner: %s" % first)
            before = shows.blanked(shot, (0, 0, 800, 600 - 90))
            changed = c.wait_for_screen(
                lambda s: shows.blanked(s, (0, 0, 800, 600 - 90)) != before, 5)
            self.assertIsNotNone(changed, "the frame rate did not change")
            c.key("space")
            self.assertEqual(c.wait_exit(show, 5), 0)
            self.assertEqual(c.output(show), ("", ""))

    def test_a_scaled_output_shows_its_own_pixels_as_a_hidpi_x_screen(self):
        # Scale 2: the show at the mode's 1600 x 1200 pixels, its captions as
        # on an X screen of that size, whose desktop asks fonts for 192 dots an
        # inch, which sizes them no more than the scale does here.
        on_x = shows.x_title(ZARVO, 1600, 1200, dpi=192)
        with compositors.Sway([(1600, 1200, 2)]) as c:
            show = c.start(ZARVO, {"DISPLAY": None})
            title = title_on(c)
            count, first = shows.differences(title, on_x)
            self.assertEqual(count, 0, "title card unlike X's: %s" % first)
            c.key("space")
            self.assertEqual(c.wait_exit(show, 5), 0)


class Pointer(unittest.TestCase):
    def test_hidden_over_the_show_a_click_ends_it_and_it_shows_again_after(self):
        with compositors.Sway([(800, 600)], pointer=True) as c:
            # Where the cursor's picture lies from the pointer's own place.
            c.move_pointer(100, 100)
            box = compositors.harness.wait_until(c.cursor_box, 5)
            self.assertIsNotNone(box, "the compositor shows no cursor")
            offset = (box[0] - 100, box[1] - 100)
            on_x = shows.x_title(ZARVO, 800, 600)
            show = c.start(ZARVO, {"DISPLAY": None})
            title_on(c)
            # Over the title's lines: a cursor shown there would differ from X.
            c.move_pointer(400, 280)
            count, first = shows.differences(title_on(c), on_x)
            self.assertEqual(count, 0, "the pointer shows over the show: %s" % first)
            c.move_pointer(150, 120)
            c.click()
            self.assertEqual(c.wait_exit(show, 5), 0)
            self.assertEqual(c.output(show), ("", ""))
            # Where it was: sway 1.7 grants pointer locks (whose hint the
            # show leaves it in the middle with) to windows alone, and the
            # show is on the overlay layer.
            there = (150 + offset[0], 120 + offset[1])
            back = compositors.harness.wait_until(
                lambda: (c.cursor_box() or (None, None))[:2] == there, 5)
            self.assertTrue(back, "the cursor is at %s, not at %s" % (c.cursor_box(), there))


class Outputs(unittest.TestCase):
    def test_the_show_on_one_output_black_on_the_other(self):
        with compositors.Sway([(800, 600), (640, 480)], pointer=True) as c:
            show = c.start(ZARVO, {"DISPLAY": None})
            title_on(c, "HEADLESS-1")
            # The pointer over the cover: hidden there too, the output all black.
            c.move_pointer(800 + 320, 240)
            other = c.wait_for_screen(shows.all_black, 10, output="HEADLESS-2")
            self.assertIsNotNone(other, "the other output is not covered in black, or the "
                                 "pointer shows over it")
            self.assertEqual([v for v in c.views() if v.get("pid") == show.pid], [])
            c.key("space")
            self.assertEqual(c.wait_exit(show, 5), 0)


class FollowedOutputs(unittest.TestCase):
    """Outputs come, changed and gone while the show runs."""

    def test_an_output_added_mid_show_is_covered_black_within_a_second(self):
        with compositors.Sway([(800, 600)]) as c:
            show = c.start(ZARVO, {"DISPLAY": None})
            title_on(c, "HEADLESS-1")
            c.swaymsg("create_output")
            made = time.monotonic()
            black = c.wait_for_screen(shows.all_black, 1, 0.05, output="HEADLESS-2")
            self.assertIsNotNone(black, "the output added is not black within a second")
            print("added output black %.0f ms after it was made" % (1000 * (time.monotonic() - made)))
            self.assertEqual(outputs_of(c), ["HEADLESS-1", "HEADLESS-2"])
            self.assertIsNotNone(c.wait_for_screen(lambda s: not shows.all_black(s), 5,
                                                   output="HEADLESS-1"), "the show went black")
            c.key("space")
            self.assertEqual(c.wait_exit(show, 5), 0)
            self.assertEqual(c.output(show), ("", ""))

    def test_the_shows_own_output_resized_or_rescaled_starts_it_again_at_the_new_size(self):
        # The title card again, at the new size as X draws it at that size
        # (a scale of 2 as a desktop of 192 dots an inch), the other output
        # still covered, and the single-copy lock held all along.
        cases = [("resolution 800x600 to 1024x768", (800, 600, 1), ("resolution", "1024x768"),
                  (1024, 768), None),
                 ("scale 1 to 2 at 1600x1200", (1600, 1200, 1), ("scale", "2"), (1600, 1200), 192)]
        for what, first, change, size, dpi in cases:
            on_x = shows.x_title(ZARVO, *size, dpi=dpi)
            with self.subTest(what), compositors.Sway([first, (640, 480)]) as c:
                # Clear of the show's output at either size: outputs that
                # overlap show what lies there in sway's space, the show included.
                c.swaymsg("output", "HEADLESS-2", "position", "1700", "0")
                show = c.start(ZARVO, {"DISPLAY": None})
                title_on(c, "HEADLESS-1")
                self.assertIsNotNone(c.wait_for_screen(shows.all_black, 10, output="HEADLESS-2"))
                c.swaymsg("output", "HEADLESS-1", *change)
                again = c.wait_for_screen(
                    lambda s: s[:2] == size and shows.differences(s, on_x)[0] == 0, 15,
                    output="HEADLESS-1")
                if again is None:
                    shot = c.screenshot("HEADLESS-1")
                    self.fail("no title card as X's at %dx%d: %s" % (
                        size + (shows.differences(shot, on_x)[1] if shot[:2] == size else
                                "the output is %dx%d" % shot[:2],)))
                self.assertIsNotNone(c.wait_for_screen(shows.all_black, 5, output="HEADLESS-2"),
                                     "the other output is no longer black")
                self.assertEqual(outputs_of(c), ["HEADLESS-1", "HEADLESS-2"])
                compositors.assert_one_copy_then_a_key_ends_it(self, c, show, ZARVO)

    def test_an_output_taken_away_takes_its_cover_and_the_shows_moves_the_show(self):
        on_x = shows.x_title(ZARVO, 800, 600)
        with compositors.SwayInSway(3) as c:
            show = c.start(ZARVO, {"DISPLAY": None})
            title_on(c, "WL-1")

            def outputs_of_show():
                return outputs_of(c)

            self.assertTrue(compositors.harness.wait_until(
                lambda: outputs_of_show() == ["WL-1", "WL-2", "WL-3"], 10), outputs_of_show())
            c.unplug("WL-3")
            # The cover goes with its output.
            self.assertTrue(compositors.harness.wait_until(
                lambda: outputs_of_show() == ["WL-1", "WL-2"], 5), outputs_of_show())
            self.assertIsNotNone(c.wait_for_screen(lambda s: not shows.all_black(s), 5,
                                                   output="WL-1"), "the show went black")
            c.unplug("WL-1")
            moved = c.wait_for_screen(lambda s: shows.differences(s, on_x)[0] == 0, 15,
                                      output="WL-2")
            self.assertIsNotNone(moved, "the show did not start again on the output left")
            self.assertEqual(outputs_of_show(), ["WL-2"])
            os.kill(show.pid, signal.SIGTERM)
            self.assertEqual(c.wait_exit(show, 5), 0)
            self.assertEqual(c.output(show), ("", ""))


class Ending(unittest.TestCase):
    def test_a_second_copy_ends_at_once_and_the_first_goes_on(self):
        with compositors.Sway() as c:
            first = c.start(ZARVO, {"DISPLAY": None})
            title_on(c)
            second = c.start(ZARVO, {"DISPLAY": None})
            self.assertEqual(c.wait_exit(second, 5), 0)
            self.assertEqual(c.output(second), ("", ""))
            self.assertEqual(outputs_of(c), ["HEADLESS-1"])
            self.assertIsNone(first.poll(), "the first copy stopped")
            c.key("space")
            self.assertEqual(c.wait_exit(first, 5), 0)

    def test_a_key_held_before_the_start_ends_nothing_until_pressed_again(self):
        # As when the program is started from a desktop short-cut: the key is
        # down as the show's window gets the keyboard, and let go after.
        with compositors.Sway() as c:
            holding = c.hold_key("Control_L", 5)
            show = c.start(ZARVO, {"DISPLAY": None})
            shown = c.wait_for_screen(lambda s: not shows.bare(s), 15)
            self.assertTrue(shown, "no window came: %s" % (c.output(show),))
            self.assertIsNone(holding.poll(), "the key was let go before the window came")
            self.assertEqual(holding.wait(10), 0)
            # Ended within a second of the key let go, if at all.
            ended = compositors.harness.wait_until(lambda: show.poll() is not None, 1)
            self.assertFalse(ended, "a key held since before the start ended the show")
            c.key("Control_L")
            self.assertEqual(c.wait_exit(show, 5), 0, "a fresh press of the key was ignored")
            self.assertEqual(c.output(show), ("", ""))

    def test_the_ending_signals_end_it_as_a_key_does(self):
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=number.name), compositors.Sway() as c:
                show = c.start(ZARVO, {"DISPLAY": None})
                title_on(c)
                os.kill(show.pid, number)
                self.assertEqual(c.wait_exit(show, 5), 0)
                self.assertEqual(c.output(show), ("", ""))

    def test_one_show_a_session_whether_native_or_through_its_xwayland(self):
        native, x11 = [ZARVO], [ZARVO, "--x11"]
        for first_argv, second_argv in ((native, x11), (x11, native)):
            with self.subTest(first=" ".join(first_argv[1:]) or "native"), \
                    compositors.Sway(xwayland=True) as c:
                # As a Wayland session's programs have it: both displays named.
                session = {"DISPLAY": c.x_display()}
                first = c.start(first_argv, session)
                title_on(c)
                second = c.start(second_argv, session)
                self.assertEqual(c.wait_exit(second, 10), 0)
                self.assertEqual(c.output(second), ("", ""))
                self.assertIsNone(first.poll(), "the first copy stopped: %s" % (c.output(first),))
                c.key("space")
                self.assertEqual(c.wait_exit(first, 5), 0)

    def test_a_show_handed_its_connection_has_the_lock_of_the_compositor_that_handed_it(self):
        # As a compositor starts a program of its own: $WAYLAND_SOCKET, the
        # connection libwayland takes whatever $WAYLAND_DISPLAY says. Here one
        # runtime folder for the shows on both compositors, and the show on
        # the second handed its connection with $WAYLAND_DISPLAY not set, or
        # naming the first compositor, on which a show started the usual way.
        def handed(c, runtime, named=None):
            connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            connection.connect(os.path.join(c.runtime, c.socket))
            with connection:
                return c.start(ZARVO, {"DISPLAY": None, "WAYLAND_DISPLAY": named,
                                       "XDG_RUNTIME_DIR": runtime,
                                       "WAYLAND_SOCKET": str(connection.fileno())},
                               pass_fds=[connection.fileno()])

        for named in (False, True):
            with self.subTest("WAYLAND_DISPLAY naming the first" if named else "neither named"), \
                    compositors.Sway() as one, compositors.Sway() as two:
                path = os.path.join(one.runtime, one.socket)
                first = one.start(ZARVO, {"DISPLAY": None}) if named else handed(one, one.runtime)
                title_on(one)
                other = handed(two, one.runtime, path if named else None)
                self.assertIsNotNone(two.wait_for_screen(shows.has_title, 15),
                                     "no show on the second compositor: %s" % (two.output(other),))
                if not named:
                    again = handed(one, one.runtime)
                    self.assertEqual(one.wait_exit(again, 10), 0, "a second show on one compositor")
                    self.assertEqual(one.output(again), ("", ""))
                for c, show in ((one, first), (two, other)):
                    self.assertIsNone(show.poll(), "a show ended: %s" % (c.output(show),))
                    os.kill(show.pid, signal.SIGTERM)
                    self.assertEqual(c.wait_exit(show, 5), 0)
                    self.assertEqual(c.output(show), ("", ""))

    def test_x11_asked_for_with_no_x_display_is_the_x_error(self):
        with compositors.Sway() as c:
            show = c.start([ZARVO, "--x11"], {"DISPLAY": None})
            self.assertEqual(c.wait_exit(show, 10), 1)
            self.assertEqual(c.output(show), ("", "zarvo: cannot open display: DISPLAY is not set\n"))


if __name__ == "__main__":
    compositors.harness.main()
