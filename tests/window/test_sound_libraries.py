"""Which libraries the running show maps, read from /proc/PID/maps under an Xvfb: the sound
module (zarvo-sound.so) and the sound's libraries only once a sound plays. With --no-sound,
with no sound file, or with a file not worth playing, neither the module nor any sound library
is mapped, libSDL2 (which brings ALSA, PulseAudio and their codecs) included; with a WAV the
module is mapped and the sound plays
(through SDL's file-writing driver). A module that is missing is said in one line and the show
goes on silent."""

import os
import re
import subprocess
import tempfile
import unittest

import harness
from wavfile import wav

ZARVO = harness.binary()
WIDTH, HEIGHT = 800, 600

# The sound's libraries as Debian names their files, and the module.
SOUND_LIBRARY = re.compile(r"^(?:libasound\.so|libpulse\.so|libpulsecommon-|libsndfile\.so|"
                           r"libFLAC\.so|libvorbis(?:enc|file)?\.so|libopus\.so|libogg\.so|"
                           r"libmpg123\.so|libmp3lame\.so|libsamplerate\.so|libSDL2-2\.0\.so)")
MODULE = harness.SOUND_MODULE


def mapped(pid):
    """The file names of what the process maps, without their folders."""
    names = set()
    with open("/proc/%d/maps" % pid) as f:
        for line in f:
            fields = line.split(None, 5)
            if len(fields) == 6 and fields[5].startswith("/"):
                names.add(os.path.basename(fields[5].strip()))
    return names


def sound_libraries(names):
    return {n for n in names if SOUND_LIBRARY.match(n) or n == MODULE}


def needed(path):
    """What the ELF file at path NEEDs, as readelf -d lists it."""
    shown = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, check=True)
    return set(re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", shown.stdout))


def tone():
    return wav(1, 1, 44100, 16, 2, bytes(range(256)) * 400)


class Show:
    """A copy of the program in a folder of its own, zarvo.wav beside it or not, started with
    args, in a home without sound files; its maps once it has drawn."""

    def __init__(self, test, d, sound, args=(), module=True):
        self.top = tempfile.TemporaryDirectory(prefix="zarvo-libraries-")
        test.addCleanup(self.top.cleanup)
        top = self.top.name
        for folder in ("show", "home", "runtime"):
            os.mkdir(os.path.join(top, folder), 0o700)
        program = os.path.join(top, "show", "zarvo")
        harness.copy_program(ZARVO, program, module=module)
        if sound is not None:
            with open(os.path.join(top, "show", "zarvo.wav"), "wb") as f:
                f.write(sound)
        self.audio = os.path.join(top, "audio.raw")
        env = {"HOME": os.path.join(top, "home"), "XDG_CONFIG_HOME": None,
               "XDG_RUNTIME_DIR": os.path.join(top, "runtime"), "SDL_AUDIODRIVER": "disk",
               "SDL_DISKAUDIOFILE": self.audio, "SDL_DISKAUDIODELAY": "10"}
        self.d = d
        self.process = d.start([program] + list(args), env=env, cwd=top)
        # The sound starts before anything is drawn: what is mapped once the show has drawn is
        # what a sound, or none, brought.
        drew = d.wait_for(lambda: self.process.poll() is None and
                          d.screenshot()[2].count(0) < WIDTH * HEIGHT * 3, 20, 0.2)
        test.assertTrue(drew, "the show drew nothing: %s" % (d.output(self.process),))
        self.maps = mapped(self.process.pid)

    def end(self):
        """(exit status, stderr) after a key."""
        self.d.press("space")
        status = self.d.wait_exit(self.process, harness.ENDS)
        return status, self.d.output(self.process)[1]


SILENT = {
    "--no-sound, a WAV beside": (tone(), ["--no-sound"]),
    "no sound file": (None, []),
    "a file beside that is no WAV": (b"only words, and not a sound\n" * 40, []),
}


class SoundLibraries(unittest.TestCase):
    def test_the_program_needs_no_sound_library_and_its_module_the_sound_s(self):
        self.assertEqual({n for n in needed(ZARVO) if SOUND_LIBRARY.match(n)}, set())
        module = os.path.join(os.path.dirname(os.path.realpath(ZARVO)), MODULE)
        self.assertTrue({"libasound.so.2", "libSDL2-2.0.so.0"} <= needed(module), needed(module))

    def test_without_a_sound_to_play_no_sound_library_is_mapped(self):
        def check(d, case):
            sound, args = SILENT[case]
            show = Show(self, d, sound, args)
            self.assertEqual(sound_libraries(show.maps), set())
            self.assertEqual(show.end(), (0, ""))
            self.assertEqual(harness.bytes_written(show.audio), 0)

        harness.side_by_side(self, [dict(case=name) for name in SILENT], check)

    def test_a_sound_maps_the_module_and_plays(self):
        with harness.Display(WIDTH, HEIGHT) as d:
            show = Show(self, d, tone())
            self.assertIn(MODULE, show.maps)
            self.assertIn("libasound.so.2.0.0", show.maps)
            self.assertTrue(harness.wait_until(lambda: harness.bytes_written(show.audio) > 64 << 10,
                                               harness.ENDS), "nothing played")
            self.assertEqual(show.end(), (0, ""))

    def test_a_missing_module_is_said_once_and_the_show_goes_on_silent(self):
        with harness.Display(WIDTH, HEIGHT) as d:
            show = Show(self, d, tone(), module=False)
            self.assertNotIn(MODULE, show.maps)
            status, said = show.end()
            self.assertEqual(status, 0)
            self.assertRegex(said, r"^zarvo: cannot play the sound: no module at \"[^\n]*"
                                   r"zarvo-sound\.so\"[^\n]*; going on without it\n$")
            self.assertEqual(harness.bytes_written(show.audio), 0)


if __name__ == "__main__":
    harness.main()
