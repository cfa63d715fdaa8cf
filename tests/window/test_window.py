"""The program on a real X server: the window and its figures, the single
copy, and no display at all."""

import os
import socket
import subprocess
import time
import unittest

import harness
import picture

ZARVO = harness.binary()


class Window(unittest.TestCase):
    def test_covers_the_screen_and_draws_figures_round_the_centre(self):
        def run(d, size):
            width, height = size
            show = d.start(ZARVO)
            window = d.wait_for_window()
            self.assertEqual(d.geometry(window), (0, 0, width, height))
            self.assertEqual(d.windows(), [window], "one window only")
            # The title holds for three seconds; then the sets begin.
            counts = picture.wait_for_figures(d, 50)
            self.assertTrue(counts, "no figure appeared")
            self.assertEqual(counts[1], 0, "figure pixels far from the centre")
            self.assertIsNone(show.poll(), "the show ended by itself")
            d.key("space")
            self.assertEqual(d.wait_exit(show, harness.ENDS), 0)
            self.assertEqual(d.output(show), ("", ""), "nothing is printed in normal running")

        harness.side_by_side(self, [dict(size=(800, 600)), dict(size=(1024, 768))], run,
                             display=lambda case: harness.Display(*case["size"]))


class DesktopResolution(unittest.TestCase):
    def test_xft_dpi_changes_no_screen_metric(self):
        # The resolution the desktop asks fonts for changes nothing of the
        # show: the screen stays 800 x 600 pixels, so the bands keep their rows
        # and the pointer its centre.
        for dpi in (120, 144):
            with self.subTest(dpi=dpi), harness.Display(800, 600) as d:
                d.keep()  # else the setting goes as the server resets
                subprocess.run(["xrdb", "-merge"], input=b"Xft.dpi: %d\n" % dpi, env=d.env(),
                               check=True, timeout=30)
                show = d.start(ZARVO)
                d.wait_for_window()
                # Every row of column 20 in its band's colour: 0 at the top,
                # 100 at rows 300 to 302, down to 1 at the bottom.
                shot = picture.wait_for_bands(d, None,
                                              also=lambda s: not picture.band_errors(s, None, 20))
                self.assertIsNotNone(shot, "no whole backdrop appeared")
                d.move(9, 9)
                d.key("space")
                self.assertEqual(d.wait_exit(show, harness.ENDS), 0)
                self.assertEqual(d.pointer(), (400, 300))


class SingleCopy(unittest.TestCase):
    def test_second_copy_ends_at_once_without_a_window(self):
        with harness.Display(800, 600) as d:
            first = d.start(ZARVO)
            window = d.wait_for_window()
            self.assertTrue(picture.wait_for_title(d), "no title card")
            started = time.monotonic()
            second = d.start(ZARVO)
            seen = set()
            end = started + harness.ENDS
            while second.poll() is None and time.monotonic() < end:
                seen.update(d.windows())
            self.assertEqual(d.wait_exit(second, 0.1), 0, "the second copy's exit status")
            print("the second copy ended %.0f ms after its start"
                  % (1000 * (time.monotonic() - started)))
            seen.update(d.windows())
            self.assertEqual(seen, {window}, "the second copy showed a window")
            self.assertEqual(d.output(second), ("", ""))
            self.assertTrue(harness.stays_running(first, "the second copy ended"),
                            "the first copy stopped")
            self.assertEqual(d.windows(), [window])
            d.key("space")
            self.assertEqual(d.wait_exit(first, harness.ENDS), 0)

    def test_a_new_copy_runs_once_the_first_has_ended(self):
        # The lock goes with the process that held it.
        with harness.Display(800, 600) as d:
            for _ in range(2):
                show = d.start(ZARVO)
                d.wait_for_window()
                d.key("space")
                self.assertEqual(d.wait_exit(show, harness.ENDS), 0)

    def test_a_second_spelling_of_the_display_finds_the_first_copy(self):
        def run(d, spelling):
            number = d.name[1:]
            second_name = spelling.format(n=number, host=socket.gethostname())
            if not d.reaches(second_name):
                # IPv6 and the host's own name may not be set up on this machine.
                if spelling.startswith(("::1", "{host}")):
                    self.skipTest("%s does not reach this server" % second_name)
                self.fail("%s does not reach this server" % second_name)
            first = d.start(ZARVO, {"DISPLAY": ":" + number})
            window = d.wait_for_window()
            second = d.start(ZARVO, {"DISPLAY": second_name})
            self.assertEqual(d.wait_exit(second, harness.ENDS), 0, "the second copy's exit status")
            self.assertEqual(d.output(second), ("", ""))
            self.assertEqual(d.windows(), [window], "the second copy showed a window")
            self.assertIsNone(first.poll(), "the first copy stopped")
            d.key("space")
            self.assertEqual(d.wait_exit(first, harness.ENDS), 0)

        spellings = [":0{n}", ":00{n}", ":{n}.0", "localhost:{n}", "127.0.0.1:{n}", "::1:{n}",
                     "{host}:{n}"]
        harness.side_by_side(self, [dict(spelling=s) for s in spellings], run,
                             display=lambda case: TcpDisplay())


class TcpDisplay(harness.Display):
    """An Xvfb that also listens on TCP, so that localhost:N reaches it as :N
    does; a connection of the test's own stays open, as a desktop's clients
    do, so that one that resets does not between the test's tools and the
    program."""

    def __enter__(self):
        self.start_server(["Xvfb", "-screen", "0", "800x600x24", "-listen", "tcp"] +
                          self.reset_option())
        self.keep()
        return self

    def reaches(self, display):
        """Whether an X client gets through to this server under that name."""
        done = subprocess.run(["xdpyinfo"], env=self.env({"DISPLAY": display}),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        return done.returncode == 0


class NoDisplay(unittest.TestCase):
    def test_one_line_on_stderr_and_status_1(self):
        with harness.UnusedDisplay() as unused:
            self.check_one_line(unused.name)

    def check_one_line(self, unused):
        cases = {
            "DISPLAY unset": {},
            "nothing at DISPLAY": {"DISPLAY": unused},
            "offscreen driver asked for": {"DISPLAY": unused, "SDL_VIDEODRIVER": "offscreen"},
        }
        for name, extra in cases.items():
            with self.subTest(name):
                env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
                env.update(extra)
                done = subprocess.run([ZARVO], env=env, stdin=subprocess.DEVNULL,
                                      capture_output=True, timeout=30)
                self.assertEqual(done.returncode, 1)
                self.assertEqual(done.stdout, b"")
                lines = done.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("zarvo: cannot open display: "), lines[0])


if __name__ == "__main__":
    harness.main()
