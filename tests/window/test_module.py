"""The program as a screen saver's display mode: the show drawn into a window
the test made (-window-id ID, $XSCREENSAVER_WINDOW, -root), at that window's
size; the pointer, input and other copies left alone; the ways it ends:
killed by the SIGTERM a screen saver stops it with, or of itself, quietly,
when its window goes."""

import os
import signal
import subprocess
import time
import unittest

import harness
import picture
import xwindows

ZARVO = harness.binary()
# Screen savers stop a display mode with SIGTERM, and it dies of that.
KILLED = -signal.SIGTERM


def viewable(d, window):
    return "Map State: IsViewable" in d.tool("xwininfo", "-id", hex(window), check=False)


class GivenWindow(unittest.TestCase):
    def test_draws_the_show_in_the_window_at_its_size_and_ends_on_sigterm_only(self):
        ways = {
            "-window-id in hex": lambda w: ([ZARVO, "-window-id", hex(w)], {}),
            "--window-id in decimal": lambda w: ([ZARVO, "--window-id", str(w)], {}),
            "$XSCREENSAVER_WINDOW": lambda w: ([ZARVO], {"XSCREENSAVER_WINDOW": hex(w)}),
        }
        box = (60, 50, 640, 480)

        def run(d, way):
            with xwindows.Client(d.name) as x:
                window = x.create(*box)
                d.move(box[0] + 3, box[1] + 3)  # over the window, near its corner
                properties = d.tool("xprop", "-id", hex(window))
                args, env = ways[way](window)
                show = d.start(args, env)
                shot = picture.wait_for_bands(d, box)
                self.assertIsNotNone(shot, "no whole backdrop in the window")
                self.assertEqual(d.pixel(box[0] - 1, box[1] + 200, shot), (0, 0, 0), "drawn outside")
                counts = picture.wait_for_figures(d, 50, box)
                self.assertTrue(counts, "no figure appeared")
                self.assertEqual(counts[1], 0, "figure pixels beyond a figure's reach")
                self.assertEqual(d.windows(), [hex(window)], "the program opened a window")

                # Input is the screen saver's business: none of it ends the show.
                d.key("space")
                d.key("Escape")
                d.click(1)
                self.assertTrue(harness.stays_running(show, "a key, Escape and a click", 1.5),
                                "input ended the show")
                self.assertEqual(d.pointer(), (box[0] + 3, box[1] + 3), "the pointer moved")
                self.assertTrue(x.cursor_shown(), "the pointer was hidden")

                # How soon a display mode dies of SIGTERM, the program's own
                # figure: the other tests give it longer.
                started = time.monotonic()
                d.signal(show, signal.SIGTERM)
                self.assertEqual(d.wait_exit(show, 1.0), KILLED)
                print("%s: ended %.1f ms after SIGTERM" % (way, 1000 * (time.monotonic() - started)))
                self.assertEqual(d.output(show), ("", ""))
                self.assertEqual(d.pointer(), (box[0] + 3, box[1] + 3), "the pointer moved at the end")
                self.assertTrue(viewable(d, window), "the window was destroyed or unmapped")
                self.assertEqual(d.tool("xprop", "-id", hex(window)), properties,
                                 "the window's properties changed")

        harness.side_by_side(self, [dict(way=way) for way in ways], run)

    def test_the_idle_time_goes_on_counting(self):
        # Screen savers watch it: a module resetting it would wake the one that runs it.
        # The server counts from its own clock, in milliseconds: a later
        # reading is at least the first plus the time between them, from the
        # end of the first question to the start of the second.
        with harness.Display(800, 600) as d, xwindows.Client(d.name) as x:
            window = x.create(60, 50, 640, 480)
            time.sleep(1)
            idle, since = x.idle_seconds(), time.monotonic()
            show = d.start([ZARVO, "-window-id", hex(window)])
            self.assertIsNotNone(picture.wait_for_bands(d, (60, 50, 640, 480)), "no backdrop")
            asked = time.monotonic()
            self.assertGreater(x.idle_seconds(), idle + asked - since - 0.01, "at the start")
            d.signal(show)
            self.assertEqual(d.wait_exit(show, harness.ENDS), KILLED)
            asked = time.monotonic()
            self.assertGreater(x.idle_seconds(), idle + asked - since - 0.01, "at the end")

    def test_a_small_preview_is_a_small_copy(self):
        box = (100, 80, 320, 240)
        with harness.Display(800, 600) as d, xwindows.Client(d.name) as x:
            window = x.create(*box)
            show = d.start([ZARVO, "-window-id", hex(window)])
            self.assertIsNotNone(picture.wait_for_bands(d, box), "no whole backdrop in the preview")
            counts = picture.wait_for_figures(d, 20, box)
            self.assertTrue(counts, "no figure appeared")
            self.assertEqual(counts[1], 0, "figure pixels beyond a figure's reach")
            d.signal(show, signal.SIGTERM)
            self.assertEqual(d.wait_exit(show, harness.ENDS), KILLED)
            self.assertEqual(d.output(show), ("", ""))

    def test_two_copies_run_side_by_side(self):
        # A screen saver runs one copy for each monitor: no lock between them.
        boxes = [(20, 20, 320, 240), (420, 300, 320, 240)]
        with harness.Display(800, 600) as d, xwindows.Client(d.name) as x:
            windows = [x.create(*box) for box in boxes]
            shows = [d.start([ZARVO, "-window-id", hex(w)]) for w in windows]
            for box in boxes:
                self.assertIsNotNone(picture.wait_for_bands(d, box), "no whole backdrop at %s" % (box,))
            self.assertEqual([s.poll() for s in shows], [None, None])
            self.assertFalse(os.path.exists(os.path.join(d.runtime_dir, "zarvo.lock")),
                             "a module made the single-copy lock")
            for show in shows:
                d.signal(show)
            for show in shows:
                self.assertEqual(d.wait_exit(show, harness.ENDS), KILLED)
                self.assertEqual(d.output(show), ("", ""))

    def test_the_root_window(self):
        with harness.Display(800, 600) as d:
            show = d.start([ZARVO, "-root"])
            self.assertIsNotNone(picture.wait_for_bands(d), "no whole backdrop on the root window")
            self.assertEqual(d.windows(), [], "the program opened a window")
            d.signal(show)
            self.assertEqual(d.wait_exit(show, harness.ENDS), KILLED)
            self.assertEqual(d.output(show), ("", ""))

    def test_eight_bit_display(self):
        # No backdrops there; the title and figures in the allocated colours.
        box = (60, 50, 640, 480)
        with harness.Display(800, 600, 8) as d, xwindows.Client(d.name) as x:
            window = x.create(*box)
            background = d.pixel(box[0], box[1])
            self.assertNotEqual(background, (0, 0, 0))
            show = d.start([ZARVO, "-window-id", hex(window)])

            def lit():
                width, _, data = shot = d.screenshot()
                count = 0
                for y in range(box[1], box[1] + box[3], 2):
                    for x_ in range(box[0], box[0] + box[2], 2):
                        i = (y * width + x_) * 3
                        count += tuple(data[i:i + 3]) not in ((0, 0, 0), background)
                return shot if count > 500 else None

            shot = d.wait_for(lit, harness.ENDS, 0.3)
            self.assertIsNotNone(shot, "nothing drawn in the window")
            for row in range(box[1], box[1] + box[3], 5):
                self.assertEqual(d.pixel(box[0] + 4, row, shot), (0, 0, 0), "a backdrop on 8 bits")
            d.signal(show)
            self.assertEqual(d.wait_exit(show, harness.ENDS), KILLED)
            self.assertEqual(d.output(show), ("", ""))


class WindowChanges(unittest.TestCase):
    def test_a_change_of_size_starts_the_show_again_at_the_new_size(self):
        with harness.Display(800, 600) as d, xwindows.Client(d.name) as x:
            window = x.create(0, 0, 640, 480)
            show = d.start([ZARVO, "-window-id", hex(window)])
            self.assertIsNotNone(picture.wait_for_bands(d, (0, 0, 640, 480)), "no backdrop at 640 x 480")
            # Wider only, lower only, narrower only, then both: the backdrop
            # whole near the left edge and near the right one.
            for width, height in ((800, 480), (800, 300), (400, 300), (800, 600)):
                x.resize(window, width, height)
                box = (0, 0, width, height)
                self.assertIsNotNone(
                    picture.wait_for_bands(d, box, 20,
                                           also=lambda s: not picture.band_errors(s, box, width - 9)),
                    "no whole backdrop at %d x %d" % (width, height))
                self.assertIsNone(show.poll())
            d.signal(show)
            self.assertEqual(d.wait_exit(show, harness.ENDS), KILLED)
            self.assertEqual(d.output(show), ("", ""))

    def test_a_part_uncovered_is_drawn_again(self):
        with harness.Display(800, 600) as d, xwindows.Client(d.name) as x:
            window = x.create(0, 0, 640, 480)
            show = d.start([ZARVO, "-window-id", hex(window)])
            self.assertIsNotNone(picture.wait_for_bands(d, (0, 0, 640, 480)), "no backdrop")
            over = x.create(0, 0, 100, 480)
            self.assertEqual(d.pixel(8, 200), xwindows.GREY)
            x.destroy(over)  # the server fills the part with the window's grey background
            shot = d.wait_for_screen(lambda s: not picture.band_errors(s, (0, 0, 640, 480), 8),
                                     harness.ENDS)
            self.assertIsNotNone(shot, "the uncovered part was not drawn again")
            d.signal(show)
            self.assertEqual(d.wait_exit(show, harness.ENDS), KILLED)

    def test_the_window_destroyed_under_it_ends_it_quietly(self):
        box = (60, 50, 640, 480)
        moments = {"the title card's pause": lambda d, show: picture.wait_for_title(d, box),
                   "a figure being drawn": lambda d, show: picture.wait_for_drawing(d, show, box)}

        def run(d, moment):
            with xwindows.Client(d.name) as x:
                window = x.create(*box)
                show = d.start([ZARVO, "-window-id", hex(window)])
                self.assertTrue(moments[moment](d, show), "never came to " + moment)
                self.assertIsNone(show.poll())
                x.destroy(window)
                self.assertEqual(d.wait_exit(show, harness.ENDS), 0)
                self.assertEqual(d.output(show), ("", ""))

        harness.side_by_side(self, [dict(moment=m) for m in moments], run)

    def test_the_window_destroyed_as_it_starts_ends_it_quietly(self):
        # Timed from the moment the program has found the window there: it
        # opens its second connection, SDL's, only once it has, and from then
        # on the window can go while SDL, or the program, asks about it.
        # Before that, a window already gone is one the program never saw:
        # an id naming no window, refused (see Refused).
        delays_ms = (0, 5, 10, 20, 30, 40, 50, 65, 80, 100)
        ways = {
            "-window-id": lambda w: ([ZARVO, "-window-id", hex(w)], {}),
            "-root with $XSCREENSAVER_WINDOW": lambda w: ([ZARVO, "-root"],
                                                         {"XSCREENSAVER_WINDOW": hex(w)}),
        }
        tries = 3

        def run(d, way, delay_ms):
            with xwindows.Client(d.name) as x:
                for attempt in range(tries):
                    window = x.create(60, 50, 640, 480)
                    args, env = ways[way](window)
                    before = d.clients()
                    show = d.start(args, env)
                    self.assertTrue(
                        harness.wait_until(
                            lambda: d.clients() >= before + 2 or show.poll() is not None,
                            harness.ENDS, 0.001),
                        "the program never connected twice")
                    self.assertIsNone(show.poll(), "ended before its window went: %s" %
                                      (d.output(show),))
                    time.sleep(delay_ms / 1000)
                    x.destroy(window)
                    status = d.wait_exit(show, harness.ENDS)
                    self.assertEqual((status, d.output(show)), (0, ("", "")),
                                     "try %d" % (attempt + 1))

        harness.side_by_side(self, [dict(way=way, delay_ms=delay) for way in ways
                                    for delay in delays_ms], run)


class Refused(unittest.TestCase):
    def test_bad_window_or_argument_gives_one_line_and_status_2(self):
        with harness.Display(800, 600) as d, xwindows.Client(d.name) as x:
            shown = x.create(0, 0, 100, 100)
            input_only = x.create_input_only(200, 0, 100, 100)
            cases = {
                "unknown argument": (["--fullscreen"], {}, "--fullscreen"),
                "malformed id": (["-window-id", "12ab"], {}, "12ab"),
                "no such window": (["-window-id", "0x1fffff0"], {}, "0x1fffff0"),
                "no such window in the environment": ([], {"XSCREENSAVER_WINDOW": "0x1fffff0"},
                                                      "0x1fffff0"),
                "input-only window": (["-window-id", hex(input_only)], {}, hex(input_only)),
            }
            for name, (args, env, named) in cases.items():
                with self.subTest(name):
                    done = subprocess.run([ZARVO] + args, env=d.env(env), stdin=subprocess.DEVNULL,
                                          capture_output=True, timeout=30)
                    self.assertEqual(done.returncode, 2)
                    self.assertEqual(done.stdout, b"")
                    lines = done.stderr.decode().splitlines()
                    self.assertEqual(len(lines), 1, lines)
                    self.assertTrue(lines[0].startswith("zarvo: "), lines[0])
                    self.assertIn(named, lines[0])
            self.assertEqual(sorted(d.windows()), sorted([hex(shown), hex(input_only)]))


if __name__ == "__main__":
    harness.main()
