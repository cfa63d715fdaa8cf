"""The program native on kwin_wayland 5.27 (virtual backend), started with no
X display: the matrix's cases (matrix.py), keys and clicks through KDE's fake
input, and kwin's idle timeouts held off while the show is seen; and its
outputs followed as KDE's display settings enable, disable and rescale them
(kde_outputs.py) while the show runs, to a fraction of a scale too
(fractional-scale-v1, which kwin alone of the compositors here offers)."""

import itertools
import os
import signal
import time
import unittest

import compositors
import matrix
import shows

ZARVO = matrix.ZARVO


class OnKWin(matrix.Seen, matrix.Input, matrix.Idle, unittest.TestCase):
    @classmethod
    def compositor(cls, stack):
        return stack.enter_context(compositors.KWin(800, 600))


class FollowedOutputs(unittest.TestCase):
    """Outputs enabled, rescaled and disabled while the show runs. kwin's
    virtual outputs have one mode each, which their size cannot leave."""

    def title_on(self, c, show, output):
        title = c.wait_for_screen(shows.has_title, 20, output=output)
        self.assertIsNotNone(title, "no title card on %s: %s" % (output, c.output(show)))
        return title

    def outputs_of(self, c, show):
        return sorted(v["output"] for v in c.views() if v["pid"] == show.pid)

    def test_an_output_enabled_mid_show_is_covered_black_within_a_second(self):
        with compositors.KWin(800, 600, 2) as c:
            c.outputs.configure({"Virtual-1": {"enabled": False}})
            show = c.start(ZARVO, {"DISPLAY": None})
            self.title_on(c, show, "Virtual-0")
            self.assertEqual(self.outputs_of(c, show), ["Virtual-0"])
            c.outputs.configure({"Virtual-1": {"enabled": True}})
            made = time.monotonic()

            places = itertools.cycle([1200, 1201])

            def covered():
                # The pointer moved over it, which kwin draws on an output
                # where no window hides it: all black only under the show's cover.
                c.input.call("move", next(places), 300)
                return shows.all_black(c.screenshot("Virtual-1", cursor=True))

            self.assertTrue(compositors.harness.wait_until(covered, 1, 0.05),
                            "the output enabled is not black within a second")
            print("enabled output black %.0f ms after it was enabled"
                  % (1000 * (time.monotonic() - made)))
            self.assertEqual(self.outputs_of(c, show), ["Virtual-0", "Virtual-1"])
            self.assertFalse(shows.all_black(c.screenshot("Virtual-0")), "the show went black")
            c.key("space")
            self.assertEqual(c.wait_exit(show, 5), 0)
            self.assertEqual(c.output(show), ("", ""))

    def test_the_shows_own_output_rescaled_starts_it_again_as_x_at_that_scale(self):
        # Scale 2 as a desktop of 192 dots an inch; the other output still
        # covered, and the single-copy lock held all along.
        on_x = shows.x_title(ZARVO, 800, 600, dpi=192)
        with compositors.KWin(800, 600, 2) as c:
            show = c.start(ZARVO, {"DISPLAY": None})
            self.title_on(c, show, "Virtual-0")
            c.outputs.configure({"Virtual-0": {"scale": 2}})
            again = c.wait_for_screen(lambda s: shows.differences(s, on_x)[0] == 0, 15,
                                      output="Virtual-0")
            if again is None:
                self.fail("no title card as X's at scale 2: %s"
                          % (shows.differences(c.screenshot("Virtual-0"), on_x)[1],))
            self.assertEqual(self.outputs_of(c, show), ["Virtual-0", "Virtual-1"])
            self.assertTrue(shows.all_black(c.screenshot("Virtual-1")))
            compositors.assert_one_copy_then_a_key_ends_it(self, c, show, ZARVO)

    def test_a_fractional_scale_shows_the_outputs_own_pixels_as_x_at_that_size(self):
        # Scale 1.5 on a 1200 x 900 output (kwin tells wl_output 2): the show
        # 800 x 600 in kwin's space, drawn in 1200 x 900 pixels, its title as
        # X's at 1200 x 900 (Xft.dpi 144 sizes its captions no more than 96
        # does). Set while the show runs, kwin prefers the new scale once the
        # show has started again: it starts once more, in the same window.
        on_x = shows.x_title(ZARVO, 1200, 900, dpi=144)
        for set_before in (True, False):
            with self.subTest(set_before=set_before), compositors.KWin(1200, 900) as c:
                if set_before:
                    c.outputs.configure({"Virtual-0": {"scale": 1.5}})
                show = c.start(ZARVO, {"DISPLAY": None})
                self.title_on(c, show, "Virtual-0")
                if not set_before:
                    c.outputs.configure({"Virtual-0": {"scale": 1.5}})

                def as_x_at_800_by_600():
                    # The size first: at scale 1 the title is X's at 1200 x 900 as well.
                    sizes = [(v["width"], v["height"]) for v in c.views() if v["pid"] == show.pid]
                    return (sizes == [(800, 600)] and
                            shows.differences(c.screenshot("Virtual-0"), on_x)[0] == 0)

                if not compositors.harness.wait_until(as_x_at_800_by_600, 15, 0.2):
                    self.fail("no title card as X's at 1200x900 over 800x600: %s, %s" % (
                        [v for v in c.views() if v["pid"] == show.pid],
                        shows.differences(c.screenshot("Virtual-0"), on_x)[1]))
                compositors.assert_one_copy_then_a_key_ends_it(self, c, show, ZARVO)

    def test_an_output_disabled_takes_its_cover_and_the_shows_moves_the_show(self):
        on_x = shows.x_title(ZARVO, 800, 600)
        with compositors.KWin(800, 600, 3) as c:
            show = c.start(ZARVO, {"DISPLAY": None})
            self.title_on(c, show, "Virtual-0")
            self.assertTrue(compositors.harness.wait_until(
                lambda: self.outputs_of(c, show) == ["Virtual-0", "Virtual-1", "Virtual-2"], 10),
                self.outputs_of(c, show))
            c.outputs.configure({"Virtual-2": {"enabled": False}})
            # kwin moves a window whose output goes to one that remains: the
            # cover goes first, or it would stand over another.
            self.assertTrue(compositors.harness.wait_until(
                lambda: self.outputs_of(c, show) == ["Virtual-0", "Virtual-1"], 5),
                self.outputs_of(c, show))
            self.assertFalse(shows.all_black(c.screenshot("Virtual-0")), "the show went black")
            c.outputs.configure({"Virtual-0": {"enabled": False}})
            moved = c.wait_for_screen(lambda s: shows.differences(s, on_x)[0] == 0, 15,
                                      output="Virtual-1")
            self.assertIsNotNone(moved, "the show did not start again on the output left")
            self.assertEqual(self.outputs_of(c, show), ["Virtual-1"])
            os.kill(show.pid, signal.SIGTERM)
            self.assertEqual(c.wait_exit(show, 5), 0)
            self.assertEqual(c.output(show), ("", ""))


if __name__ == "__main__":
    compositors.harness.main()
