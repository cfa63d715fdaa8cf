"""The background sound of the real program, heard through SDL's file-writing audio driver.

A copy of the program sits in a folder of its own with a generated zarvo.wav
beside it and is started from another folder; the driver writes every buffer
the device is given to a file, which must hold the WAV's samples over and over,
each pass straight after the last. Without a playable file the show runs
silent and still ends on a key with the pointer put back at the centre.
"""

import os
import random
import shutil
import signal
import struct
import subprocess
import tempfile
import threading
import time
import types
import unittest

import harness
from wavfile import chunk, wav

BINARY = harness.binary()
WIDTH, HEIGHT = 800, 600
CENTRE = (400, 300)

# The size above which the program refuses a sound file unread.
FILE_BOUND = 256 << 20


# --- WAV files ------------------------------------------------------------------

def noise(seed, count, low, high, first):
    """count random values in [low, high], the first one fixed: the sound never starts silent."""
    rng = random.Random(seed)
    return [first] + [rng.randint(low, high) for _ in range(count - 1)]


def alaw_to_linear(a):
    a ^= 0x55
    level = (a & 0x0F) << 4
    segment = (a & 0x70) >> 4
    if segment == 0:
        level += 8
    else:
        level = (level + 0x108) << (segment - 1)
    return level if a & 0x80 else -level


def mulaw_to_linear(u):
    u = ~u & 0xFF
    level = (((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4)
    return 0x84 - level if u & 0x80 else level - 0x84


def s16(values):
    return struct.pack("<%dh" % len(values), *values)


class Sound:
    """A WAV file and what the device must be given for one pass of it."""

    def __init__(self, name, data, frame, silence, once=None, frames=None):
        self.name, self.data, self.frame, self.silence = name, data, frame, silence
        self.once = once                     # the exact bytes of a pass, when known
        self.period = len(once) if once is not None else frames * frame


def pcm8(channels, rate, frames):
    samples = bytes(noise(1, frames * channels, 0, 255, 0xF0))
    return Sound("PCM 8-bit, %d ch, %d Hz" % (channels, rate),
                 wav(1, channels, rate, 8, channels, samples), channels, b"\x80", once=samples)


def pcm16(channels, rate, frames):
    samples = s16(noise(2, frames * channels, -30000, 30000, 12345))
    return Sound("PCM 16-bit, %d ch, %d Hz" % (channels, rate),
                 wav(1, channels, rate, 16, 2 * channels, samples), 2 * channels, b"\0", once=samples)


def pcm24(channels, rate, frames):
    values = noise(3, frames * channels, -(1 << 23), (1 << 23) - 1, 777777)
    packed = b"".join(struct.pack("<i", v)[:3] for v in values)
    # SDL widens each sample to 32 bits, the new low byte zero.
    widened = b"".join(struct.pack("<i", v << 8) for v in values)
    return Sound("PCM 24-bit, %d ch, %d Hz" % (channels, rate),
                 wav(1, channels, rate, 24, 3 * channels, packed), 4 * channels, b"\0", once=widened)


def pcm32(channels, rate, frames):
    samples = struct.pack("<%di" % (frames * channels),
                          *noise(4, frames * channels, -(1 << 31), (1 << 31) - 1, 1 << 30))
    return Sound("PCM 32-bit, %d ch, %d Hz" % (channels, rate),
                 wav(1, channels, rate, 32, 4 * channels, samples), 4 * channels, b"\0", once=samples)


def float32(channels, rate, frames):
    values = [v / 1000.0 for v in noise(5, frames * channels, -900, 900, 500)]
    samples = struct.pack("<%df" % len(values), *values)
    return Sound("float 32-bit, %d ch, %d Hz" % (channels, rate),
                 wav(3, channels, rate, 32, 4 * channels, samples, extension=b"", fact=frames),
                 4 * channels, b"\0", once=samples)


def law(tag, name, decode, channels, rate, frames):
    codes = noise(6, frames * channels, 0, 255, 0x12)
    return Sound("%s, %d ch, %d Hz" % (name, channels, rate),
                 wav(tag, channels, rate, 8, channels, bytes(codes), extension=b"", fact=frames),
                 2 * channels, b"\0", once=s16([decode(c) for c in codes]))


def ima_adpcm(rate, blocks, dropped):
    """Mono IMA ADPCM of random nibbles; its fact chunk leaves the last `dropped` frames out."""
    block, per_block = 256, 505
    rng = random.Random(7)
    data = b"".join(struct.pack("<hBB", 2000 + b, rng.randint(0, 88), 0) +
                    bytes(rng.randint(0, 255) for _ in range(block - 4)) for b in range(blocks))
    frames = blocks * per_block - dropped
    return Sound("IMA ADPCM, 1 ch, %d Hz, fact %d frames" % (rate, frames),
                 wav(0x11, 1, rate, 4, block, data, extension=struct.pack("<H", per_block), fact=frames),
                 2, b"\0", frames=frames)


def ms_adpcm(rate, blocks):
    """Mono MS ADPCM of random nibbles over the standard coefficient pairs."""
    block, per_block = 256, 500
    pairs = [(256, 0), (512, -256), (0, 0), (192, 64), (240, 0), (460, -208), (392, -232)]
    extension = struct.pack("<HH", per_block, len(pairs)) + b"".join(struct.pack("<hh", *p) for p in pairs)
    rng = random.Random(8)
    data = b"".join(struct.pack("<Bhhh", rng.randint(0, 6), 16 + rng.randint(0, 500), 3000, 2500 + b) +
                    bytes(rng.randint(0, 255) for _ in range(block - 7)) for b in range(blocks))
    return Sound("MS ADPCM, 1 ch, %d Hz" % rate,
                 wav(2, 1, rate, 4, block, data, extension=extension, fact=blocks * per_block),
                 2, b"\0", frames=blocks * per_block)


PLAYABLE = [
    pcm16(2, 44100, 9001),
    pcm16(1, 48000, 5000),
    pcm8(1, 22050, 4001),
    pcm8(2, 11025, 3000),
    pcm24(2, 48000, 4000),
    pcm32(1, 32000, 3001),
    float32(2, 44100, 6000),
    law(6, "A-law", alaw_to_linear, 1, 8000, 2001),
    law(7, "mu-law", mulaw_to_linear, 2, 8000, 1500),
    ima_adpcm(22050, 9, 37),
    ms_adpcm(16000, 8),
]


def good_file():
    return wav(1, 2, 44100, 16, 4, s16(noise(9, 2 * 4000, -20000, 20000, 999)))


def patched(data, *fields):
    data = bytearray(data)
    for form, offset, value in fields:
        struct.pack_into(form, data, offset, value)
    return bytes(data)


def oversized(path):
    """A well-formed WAV one frame over the bound, sparse on disk, its samples not silent."""
    header = wav(1, 2, 44100, 16, 4, b"")
    size = FILE_BOUND + 4
    with open(path, "wb") as f:
        f.write(patched(header, ("<I", 4, size - 8), ("<I", len(header) - 4, size - len(header))))
        f.write(s16(noise(10, 4096, -20000, 20000, 999)))
        f.truncate(size)


# Each stands where zarvo.wav goes: bytes to write, a function that makes it,
# or None for no file at all.
GOOD = good_file()
SILENT = [
    ("no file", None),
    ("a folder of that name", os.mkdir),
    ("empty file", b""),
    ("truncated file", GOOD[:len(GOOD) // 2]),
    ("header alone", GOOD[:44]),
    ("text, not a WAV", b"Not a sound at all, only some words in a file.\n" * 20),
    ("corrupt header: no fmt chunk", GOOD[:12] + b"fmX " + GOOD[16:]),
    ("corrupt header: no channels", patched(GOOD, ("<H", 22, 0))),
    ("corrupt header: an encoding SDL lacks", patched(GOOD, ("<H", 20, 0x55))),
    ("data chunk claims four times what it holds",
     patched(GOOD, ("<I", 40, 4 * (len(GOOD) - 44)), ("<I", 4, 4 * (len(GOOD) - 44) + 36))),
    ("data chunk claims nearly 4 GiB", patched(GOOD, ("<I", 40, 0xFFFFFF00), ("<I", 4, 0xFFFFFF24))),
    ("RIFF size claims more than the file", patched(GOOD, ("<I", 4, 4 * len(GOOD)))),
    ("larger than the bound", oversized),
]


# --- the program ------------------------------------------------------------------

def peak_memory(pid):
    """The most resident memory the process has held so far, in bytes (0 once it has ended)."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


def sparse_ima_adpcm(size):
    """A file of `size` bytes of mono IMA ADPCM, sparse on disk: silent blocks of zeros,
    which grow fourfold when decoded."""
    def make(path):
        block = 256
        header = wav(0x11, 1, 22050, 4, block, b"", extension=struct.pack("<H", 505), fact=0)
        body = size - len(header)
        body -= body % block
        with open(path, "wb") as f:
            f.write(patched(header, ("<I", 4, len(header) + body - 8), ("<I", len(header) - 4, body)))
            f.truncate(len(header) + body)
    return make


def started(display, program, env, cwd, target):
    return display.start(program, env=env, cwd=cwd)


def run_show(display, sound, audio_bytes=0, env=None, end=None, start=started):
    """Runs a copy of the program with `sound` as its zarvo.wav until the screen shows
    something and the driver has written audio_bytes, then ends it with end(display,
    process), a key by default; run.ending is the seconds from then to its exit. A
    value of None in env takes that variable away. start(display, program, env, cwd,
    path of zarvo.wav) starts it. The display is kept (Display.keep) while it runs,
    for the pointer's place after the end."""
    run = types.SimpleNamespace()
    with tempfile.TemporaryDirectory() as top:
        folder = os.path.join(top, "show")
        elsewhere = os.path.join(top, "elsewhere")
        runtime = os.path.join(top, "runtime")   # the program's lock, away from any other test
        os.mkdir(folder)
        os.mkdir(elsewhere)
        os.mkdir(runtime, 0o700)
        program = os.path.join(folder, "zarvo")
        harness.copy_program(BINARY, program)
        target = os.path.join(folder, "zarvo.wav")
        if isinstance(sound, bytes):
            with open(target, "wb") as f:
                f.write(sound)
        elif sound is not None:
            sound(target)
        audio = os.path.join(top, "audio.raw")
        env = dict({"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": audio,
                    "SDL_DISKAUDIODELAY": "10", "XDG_RUNTIME_DIR": runtime}, **(env or {}))
        env = {k: v for k, v in env.items() if v is not None}

        display.keep()
        launched = time.monotonic()
        show = start(display, program, env, elsewhere, target)
        run.drew = display.wait_for(lambda: show.poll() is None and
                                    display.screenshot()[2].count(0) < WIDTH * HEIGHT * 3, 20, 0.2)
        run.drew_after = time.monotonic() - launched
        run.peak = peak_memory(show.pid)
        written = lambda: os.path.getsize(audio) if os.path.exists(audio) else 0
        if audio_bytes:
            display.wait_for(lambda: written() >= audio_bytes or show.poll() is not None, 30, 0.1)
        run.running = show.poll() is None
        display.move(10, 20)
        began = time.monotonic()
        (end or (lambda d, p: d.press("space")))(display, show)
        # Watched closely, so the time to the exit is known to a few ms.
        harness.wait_until(lambda: show.poll() is not None, harness.ENDS, 0.002)
        run.ending = time.monotonic() - began
        run.status = display.wait_exit(show, 1)
        run.pointer = display.pointer()
        run.stdout, run.stderr = display.output(show)
        run.audio = None
        if os.path.exists(audio):
            with open(audio, "rb") as f:
                run.audio = f.read()
    return run


class Music(unittest.TestCase):

    def assertEndedCleanly(self, run):
        self.assertTrue(run.drew, "the show drew nothing")
        self.assertTrue(run.running, "the program ended before the key")
        self.assertEqual(run.status, 0)
        self.assertEqual(run.pointer, CENTRE)
        self.assertEqual((run.stdout, run.stderr), ("", ""))

    def assertLoops(self, sound, audio):
        """audio is silence while the device waited for the sound, then pass after
        pass of it, each straight after the last, the final one cut anywhere."""
        self.assertIsNotNone(audio, "no audio output at all")
        quiet = sound.silence * sound.frame
        start = 0
        while audio[start:start + sound.frame] == quiet:
            start += sound.frame
        heard = audio[start:]
        self.assertGreaterEqual(len(heard), 4 * sound.period, "fewer than four passes written")
        first = heard[:sound.period]
        if sound.once is not None:
            self.assertTrue(first == sound.once, "the first pass is not the file's samples")
        else:
            self.assertNotEqual(first, sound.silence * sound.period, "the first pass is silent")
        for n, at in enumerate(range(0, len(heard), sound.period)):
            piece = heard[at:at + sound.period]
            if piece != first[:len(piece)]:
                wrong = next(i for i in range(len(piece)) if piece[i] != first[i])
                self.fail("pass %d departs from the first at frame %d of %d"
                          % (n + 1, wrong // sound.frame, sound.period // sound.frame))

    def test_the_file_plays_in_a_seamless_loop(self):
        sounds = {sound.name: sound for sound in PLAYABLE}

        def check(display, sound):
            sound = sounds[sound]
            run = run_show(display, sound.data, audio_bytes=6 * sound.period + (64 << 10))
            self.assertEndedCleanly(run)
            self.assertLoops(sound, run.audio)

        harness.side_by_side(self, [dict(sound=name) for name in sounds], check)

    def test_without_a_playable_file_the_show_runs_silent(self):
        files = dict(SILENT)

        def check(display, file):
            run = run_show(display, files[file])
            self.assertEndedCleanly(run)
            self.assertTrue(not run.audio, "%d bytes of audio written" % len(run.audio or b""))

        harness.side_by_side(self, [dict(file=name) for name in files], check)

    def test_the_show_ends_at_once_whatever_the_rate_of_the_file(self):
        # The disk driver waits a whole buffer's time between buffers when no
        # delay is set, as a real device does, and closing it waits for that
        # wait: a buffer at the file's own rate would hold the program for
        # minutes after the key.
        real_pace = {"SDL_DISKAUDIODELAY": None}
        ends = {"key": lambda d, p: d.press("space"),
                "SIGTERM": lambda d, p: p.send_signal(signal.SIGTERM),
                "SIGINT": lambda d, p: p.send_signal(signal.SIGINT)}
        with harness.Display(WIDTH, HEIGHT) as display:
            for rate in (1, 100, 1000):
                sound = wav(1, 1, rate, 16, 2, s16(noise(11, max(rate, 1), -20000, 20000, 999)))
                for how, end in ends.items():
                    with self.subTest(rate=rate, end=how):
                        run = run_show(display, sound, audio_bytes=1, env=real_pace, end=end)
                        print("%4d Hz file, %s: ended %.0f ms after it" % (rate, how, 1000 * run.ending))
                        self.assertEndedCleanly(run)
                        self.assertTrue(run.audio, "the sound never started")
                        self.assertLess(run.ending, 1.0)

    def test_what_a_file_will_cost_is_known_before_it_is_decoded(self):
        # 255 MiB of ADPCM would decode to over 1 GiB: refused from its header
        # alone, it takes neither the memory nor the seconds. A 1 Hz file of
        # one frame plays resampled to the device's rate, its margin kept small.
        cases = [("255 MiB of IMA ADPCM", sparse_ima_adpcm(255 << 20), False),
                 ("a 46-byte 1 Hz file", wav(1, 1, 1, 16, 2, s16([12345])), True)]
        with harness.Display(WIDTH, HEIGHT) as display:
            quiet = run_show(display, None)
            self.assertEndedCleanly(quiet)
            print("no sound file: %.0f MiB at most, drawn after %.1f s"
                  % (quiet.peak / 2**20, quiet.drew_after))
            for name, sound, plays in cases:
                with self.subTest(name):
                    run = run_show(display, sound, audio_bytes=1 if plays else 0)
                    print("%s: %.0f MiB at most, %+.0f MiB beside no sound file, drawn after %.1f s"
                          % (name, run.peak / 2**20, (run.peak - quiet.peak) / 2**20, run.drew_after))
                    self.assertEndedCleanly(run)
                    self.assertEqual(bool(run.audio), plays)
                    self.assertLess(run.peak - quiet.peak, 64 << 20)

    def test_a_fifo_put_in_place_of_the_file_while_the_program_opens_it_holds_nothing_up(self):
        # strace holds the program for a while as it is about to open zarvo.wav,
        # past any look at the file, and a FIFO takes the file's name meanwhile:
        # opening the FIFO to read it would wait for a writer for ever.
        if shutil.which("strace") is None:
            self.skipTest("strace is not installed")
        if subprocess.run(["strace", "-qq", "-o", os.devnull, "true"],
                          stderr=subprocess.DEVNULL).returncode != 0:
            self.skipTest("strace cannot trace here")
        traced = types.SimpleNamespace(program=None, pid=None, swapped=threading.Event())

        def start(display, program, env, cwd, target):
            target = os.path.realpath(target)
            traced.program = os.path.realpath(program)
            calls = os.path.join(os.path.dirname(os.path.dirname(target)), "calls")
            show = display.start(["strace", "-f", "-qq", "--seccomp-bpf", "-o", calls,
                                  "-P", target, "-e", "trace=open,openat,openat2",
                                  "-e", "inject=open,openat,openat2:delay_enter=2000000:when=1",
                                  program],
                                 env=env, cwd=cwd)

            def first_call():
                try:
                    with open(calls) as f:
                        return f.readline()
                except FileNotFoundError:
                    return ""

            def swap():
                line = harness.wait_until(first_call, 30, 0.005)
                if line:
                    traced.pid = int(line.split()[0])
                    fifo = target + ".fifo"
                    os.mkfifo(fifo)
                    os.replace(fifo, target)
                    traced.swapped.set()

            watcher = threading.Thread(target=swap)
            watcher.start()
            self.addCleanup(watcher.join)
            return show

        def end_stuck_program():
            # Killing strace lets its program go, and one stuck in its open stays so.
            if traced.pid is None:
                return
            try:
                if os.readlink("/proc/%d/exe" % traced.pid) in (traced.program,
                                                                 traced.program + " (deleted)"):
                    os.kill(traced.pid, signal.SIGKILL)
            except OSError:
                pass

        self.addCleanup(end_stuck_program)
        with harness.Display(WIDTH, HEIGHT) as display:
            run = run_show(display, PLAYABLE[0].data, start=start)
            self.assertTrue(traced.swapped.is_set(), "the program never named zarvo.wav")
            self.assertEndedCleanly(run)

    def test_without_an_audio_device_the_show_runs_silent(self):
        # ALSA with an empty configuration, which names no device: opening one
        # fails, and ALSA would say so on stderr by itself.
        alsa = {"SDL_AUDIODRIVER": "alsa", "ALSA_CONFIG_PATH": os.devnull}
        with harness.Display(WIDTH, HEIGHT) as display:
            self.assertEndedCleanly(run_show(display, PLAYABLE[0].data, env=alsa))


if __name__ == "__main__":
    harness.main()
