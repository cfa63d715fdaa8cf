"""Where the real program finds its sound: the file beside it first, then the
user's $XDG_CONFIG_HOME/zarvo/zarvo.wav (~/.config/zarvo/zarvo.wav when that
is unset or relative), the first that exists played; --sound FILE plays that
file alone and --no-sound none. (The last place, /usr/share/zarvo, is the
package's: the package test fills it in its copy of the machine.)

Each file holds samples of its own, so the audio that SDL's file-writing
driver gets tells which one played."""

import os
import random
import signal
import struct
import tempfile
import unittest

import harness
from wavfile import wav

ZARVO = harness.binary()
RATE = 44100


def samples(seed):
    """Half a second of 16-bit mono noise of its own, never starting silent."""
    rng = random.Random(seed)
    values = [12345] + [rng.randint(-30000, 30000) for _ in range(RATE // 2 - 1)]
    return struct.pack("<%dh" % len(values), *values)


# Where each file goes: the program's folder, the user's two settings folders, elsewhere.
PLACES = {"beside": "show/zarvo.wav", "xdg": "xdg/zarvo/zarvo.wav",
          "home": "home/.config/zarvo/zarvo.wav", "named": "elsewhere/mine.wav"}
SEEDS = {name: seed for seed, name in enumerate(PLACES, 1)}


class SoundPlaces(unittest.TestCase):
    def test_the_first_place_that_holds_a_file_is_played(self):
        # (files laid down, $XDG_CONFIG_HOME, options, the one heard or None)
        cases = [
            ("beside xdg home", "xdg", "", "beside"),
            ("xdg home", "xdg", "", "xdg"),
            ("home", "xdg", "", None),  # ~/.config only stands in for an unset $XDG_CONFIG_HOME
            ("xdg home", None, "", "home"),
            ("xdg home", "relative", "", "home"),
            ("", "xdg", "", None),
            ("beside xdg named", "xdg", "--sound NAMED", "named"),
            ("beside xdg", "xdg", "-sound NAMED", None),
            ("beside xdg home", "xdg", "--no-sound", None),
            ("beside", "xdg", "--sound NAMED --no-sound", None),
        ]

        def check(d, files, xdg, options, heard):
            with tempfile.TemporaryDirectory() as top:
                for name in files.split():
                    path = os.path.join(top, PLACES[name])
                    os.makedirs(os.path.dirname(path), exist_ok=True)
                    with open(path, "wb") as f:
                        f.write(wav(1, 1, RATE, 16, 2, samples(SEEDS[name])))
                os.makedirs(os.path.join(top, "show"), exist_ok=True)
                program = os.path.join(top, "show", "zarvo")
                harness.copy_program(ZARVO, program)
                audio = os.path.join(top, "audio.raw")
                env = {"HOME": os.path.join(top, "home"),
                       "XDG_CONFIG_HOME": None if xdg is None else
                       xdg if xdg == "relative" else os.path.join(top, xdg),
                       "SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": audio,
                       "SDL_DISKAUDIODELAY": "10"}
                args = [os.path.join(top, PLACES["named"]) if a == "NAMED" else a
                        for a in options.split()]
                mode = d.start([program, "-root"] + args, env=env, cwd=top)
                drawn = d.wait_for(lambda: d.pixel(8, 300) == (0, 0, 100), 20, 0.2)
                self.assertTrue(drawn, "no backdrop: %s" % (d.output(mode),))
                if heard is not None:
                    started = harness.wait_until(lambda: harness.bytes_written(audio) > 256 << 10, 20)
                    self.assertTrue(started, "nothing played")
                d.signal(mode, signal.SIGTERM)
                self.assertEqual(d.wait_exit(mode, 5), -signal.SIGTERM, d.output(mode))
                if heard is None:
                    # The sound starts before anything is drawn: none was.
                    self.assertFalse(os.path.exists(audio), "a sound played")
                    return
                with open(audio, "rb") as f:
                    played = f.read()
                for name in PLACES:
                    self.assertEqual(samples(SEEDS[name])[:8192] in played, name == heard, name)

        harness.side_by_side(self, [dict(files=f, xdg=x, options=o, heard=h)
                                    for f, x, o, h in cases], check)


if __name__ == "__main__":
    harness.main()
