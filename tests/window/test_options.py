"""The options that every screen saver's display mode takes, on the real program.

Each one, in both spellings, lets a display mode run: it draws its backdrop on
the root window, plays the sound it was told to, and dies of SIGTERM, saying
nothing. -display picks the display whatever $DISPLAY says. What display
modes do not share (-delay) is refused in one line with status 2, before any
window opens. (-window is test_own_window.py's, what -fps shows
test_frame_rate.py's.)"""

import os
import signal
import subprocess
import tempfile
import unittest

import daemons
import harness

ZARVO = harness.binary()

# Each accepted option (with its value), in both spellings; the sound ones check the sound.
TAKEN = [
    ["-mono"], ["--mono"], ["-install"], ["--install"], ["-noinstall"], ["--noinstall"],
    ["-visual", "TrueColor"], ["--visual", "default"], ["-pair"], ["--pair"],
    ["-sync"], ["--sync"], ["-fps"], ["--fps"], ["-no-fps"], ["--no-fps"],
    ["-geometry", "640x480"], ["--geometry", "+10+10"],
    ["-sound", "SOUND"], ["--sound", "SOUND"], ["-no-sound"], ["--no-sound"],
    ["-display", "DISPLAY"], ["--display", "DISPLAY"],
]


def backdrop(d):
    """The first backdrop's bluest band, at a column no figure reaches, on an 800x600 root."""
    return d.wait_for(lambda: d.pixel(8, 300) == (0, 0, 100), 20, 0.2)


def one_line(test, done, status, said):
    test.assertEqual(done.returncode, status, done.stderr)
    test.assertEqual(done.stdout, b"")
    lines = done.stderr.decode().splitlines()
    test.assertEqual(len(lines), 1, lines)
    test.assertTrue(lines[0].startswith("zarvo: "), lines[0])
    test.assertIn(said, lines[0])


class Options(unittest.TestCase):
    def test_every_option_of_a_display_mode_is_taken(self):
        def check(d, option):
            with tempfile.TemporaryDirectory() as top:
                # A copy with no sound file beside it, whatever lies beside the one built.
                program = os.path.join(top, "zarvo")
                harness.copy_program(ZARVO, program)
                sound = os.path.join(top, "loop.wav")
                with open(sound, "wb") as f:
                    f.write(daemons.loop_wav(1))
                audio = os.path.join(top, "audio.raw")
                env = {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": audio,
                       "SDL_DISKAUDIODELAY": "10"}
                args = [{"SOUND": sound, "DISPLAY": d.name}.get(a, a) for a in option.split()]
                if "DISPLAY" in option:
                    env["DISPLAY"] = None  # the option alone names it
                mode = d.start([program, "-root"] + args, env=env)
                self.assertTrue(backdrop(d), "no backdrop: %s" % (d.output(mode),))
                if "-sound" in option and "no-sound" not in option:
                    played = harness.wait_until(lambda: harness.bytes_written(audio) > 64 << 10, 20)
                    self.assertTrue(played, "the named sound did not play")
                else:
                    # The sound starts before anything is drawn: by now it would be playing.
                    self.assertFalse(os.path.exists(audio), "a sound played")
                self.assertIsNone(mode.poll())
                d.signal(mode, signal.SIGTERM)
                self.assertEqual(d.wait_exit(mode, 5), -signal.SIGTERM)
                self.assertEqual(d.output(mode), ("", ""))

        harness.side_by_side(self, [dict(option=" ".join(o)) for o in TAKEN], check)

    def test_display_names_the_display_whatever_the_environment_says(self):
        with harness.Display(800, 600) as d:
            mode = d.start([ZARVO, "--root", "--display", d.name], env={"DISPLAY": ":bogus"})
            self.assertTrue(backdrop(d), "no backdrop: %s" % (d.output(mode),))
            d.signal(mode, signal.SIGTERM)
            self.assertEqual(d.wait_exit(mode, 5), -signal.SIGTERM)
            # And a display that is not there is one line and status 1, as for $DISPLAY.
            done = subprocess.run([ZARVO, "-display", ":bogus"], env=d.env(), timeout=30,
                                  stdin=subprocess.DEVNULL, capture_output=True)
            one_line(self, done, 1, '":bogus"')

    def test_what_display_modes_do_not_share_is_refused(self):
        cases = [(["-delay", "5"], 'unknown argument "-delay"'),
                 (["--delay", "5"], 'unknown argument "--delay"')]
        with harness.Display(800, 600) as d:
            for args, said in cases:
                with self.subTest(args=args):
                    done = subprocess.run([ZARVO] + args, env=d.env(), timeout=30,
                                          stdin=subprocess.DEVNULL, capture_output=True)
                    one_line(self, done, 2, said)
                    self.assertEqual(d.windows(), [])


if __name__ == "__main__":
    harness.main()
