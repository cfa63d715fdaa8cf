"""The real window under rough handling: the display vanishing, a run of
second copies, a signal arriving twice, and a single-copy lock that nothing
in the environment or the file system can switch off."""

import os
import signal
import tempfile
import time
import unittest

import harness
import picture

ZARVO = harness.binary()


class Robustness(unittest.TestCase):

    def test_the_display_going_away_ends_the_program_promptly(self):
        moments = {"the title card's pause": lambda d, show: picture.wait_for_title(d),
                   "a figure being drawn": picture.wait_for_drawing}

        def run(d, moment):
            show = d.start(ZARVO)
            d.wait_for_window()
            self.assertTrue(moments[moment](d, show), "never came to " + moment)
            d.kill_server()
            gone = time.monotonic()
            try:
                show.wait(harness.ENDS)
            except Exception:
                self.fail("the program outlived its display by %d s (%.2f s of CPU)"
                          % (harness.ENDS, harness.cpu_seconds(show.pid)))
            print("%s: ended %.0f ms after its display" % (moment, 1000 * (time.monotonic() - gone)))

        # Each kills its own server.
        harness.side_by_side(self, [dict(moment=m) for m in moments], run,
                             display=lambda case: harness.Display(800, 600))

    def test_twenty_second_copies_never_disturb_the_first(self):
        with harness.Display(800, 600) as d:
            show = d.start(ZARVO)
            window = d.wait_for_window()
            d.keep()
            took = []
            for attempt in range(20):
                with self.subTest(attempt=attempt):
                    started = time.monotonic()
                    second = d.start(ZARVO)
                    self.assertEqual(d.wait_exit(second, harness.ENDS), 0)
                    took.append(time.monotonic() - started)
                    self.assertEqual(d.output(second), ("", ""))
            print("second copies ended %.0f to %.0f ms after their start (median %.0f)"
                  % (1000 * min(took), 1000 * max(took), 1000 * sorted(took)[len(took) // 2]))
            self.assertIsNone(show.poll(), "the first copy ended")
            self.assertEqual(d.windows(), [window])
            # It still draws: the gradient stands at the left edge.
            self.assertEqual(d.pixel(20, 300), picture.band_colour(300, 600))
            d.move(3, 3)
            d.key("space")
            self.assertEqual(d.wait_exit(show, harness.ENDS), 0)
            self.assertEqual(d.pointer(), (400, 300))

    def test_a_signal_arriving_twice_still_closes_once_and_cleanly(self):
        def run(d, first, second):
            show = d.start(ZARVO)
            d.wait_for_window()
            d.keep()
            self.assertTrue(picture.wait_for_drawing(d, show), "no figure drawn")
            d.move(5, 590)
            show.send_signal(signal.Signals[first])
            show.send_signal(signal.Signals[second])
            self.assertEqual(d.wait_exit(show, harness.ENDS), 0)
            self.assertEqual(d.pointer(), (400, 300))
            self.assertEqual(d.output(show), ("", ""))
            self.assertEqual(d.windows(), [])

        pairs = (("SIGTERM", "SIGTERM"), ("SIGTERM", "SIGINT"), ("SIGINT", "SIGTERM"))
        harness.side_by_side(self, [dict(first=a, second=b) for a, b in pairs], run)


class SingleCopy(unittest.TestCase):
    """Whatever the environment says and whatever lies in the runtime folder,
    a second copy of the same user on the same display ends at once, quietly."""

    def check_one_copy(self, d, first_env=None, second_env=None):
        show = d.start(ZARVO, first_env)
        window = d.wait_for_window()
        second = d.start(ZARVO, second_env)
        self.assertEqual(d.wait_exit(second, harness.ENDS), 0)
        self.assertEqual(d.output(second), ("", ""))
        self.assertIsNone(show.poll(), "the first copy ended")
        self.assertEqual(d.windows(), [window])
        d.key("space")
        self.assertEqual(d.wait_exit(show, harness.ENDS), 0)
        self.assertEqual(d.output(show), ("", ""))

    def test_the_runtime_folder_cannot_switch_the_lock_off(self):
        def symlink_to_file(runtime, elsewhere):
            with open(os.path.join(elsewhere, "target"), "w") as f:
                f.write("untouched")
            os.symlink(os.path.join(elsewhere, "target"), os.path.join(runtime, "zarvo.lock"))

        layouts = {
            "lock file a link to a file": symlink_to_file,
            "lock file a link to nothing": lambda runtime, elsewhere: os.symlink(
                os.path.join(elsewhere, "nothing"), os.path.join(runtime, "zarvo.lock")),
            "lock file a folder": lambda runtime, _: os.mkdir(os.path.join(runtime, "zarvo.lock")),
            "lock file unreadable": lambda runtime, _: os.close(
                os.open(os.path.join(runtime, "zarvo.lock"), os.O_CREAT | os.O_WRONLY, 0)),
        }
        for name, lay_out in layouts.items():
            with self.subTest(name), harness.Display(800, 600) as d, \
                    tempfile.TemporaryDirectory() as elsewhere:
                lay_out(d.runtime_dir, elsewhere)
                before = sorted(os.listdir(elsewhere))
                self.check_one_copy(d)
                # Nothing is written through a link.
                self.assertEqual(sorted(os.listdir(elsewhere)), before)
                if before:
                    with open(os.path.join(elsewhere, "target")) as f:
                        self.assertEqual(f.read(), "untouched")

    def test_starts_that_see_different_runtime_folders(self):
        with harness.Display(800, 600) as d, tempfile.TemporaryDirectory() as other:
            os.chmod(other, 0o700)
            self.check_one_copy(d, second_env={"XDG_RUNTIME_DIR": other})
        with harness.Display(800, 600) as d:
            self.check_one_copy(d, second_env={"XDG_RUNTIME_DIR": "/nonexistent"})
        with harness.Display(800, 600) as d:
            self.check_one_copy(d, second_env={"XDG_RUNTIME_DIR": ""})

    def test_other_displays_have_locks_of_their_own(self):
        with harness.Display(800, 600) as one, harness.Display(800, 600) as two:
            first = one.start(ZARVO)
            one.wait_for_window()
            second = two.start(ZARVO, {"XDG_RUNTIME_DIR": one.runtime_dir})
            two.wait_for_window()
            self.assertEqual([first.poll(), second.poll()], [None, None])
            for d, show in ((one, first), (two, second)):
                d.key("space")
                self.assertEqual(d.wait_exit(show, harness.ENDS), 0)


if __name__ == "__main__":
    harness.main()
