#!/usr/bin/env python3
"""Writes the sound fuzzer's starting corpus: a tiny WAV of each encoding the
loader reads, and a few of the shapes it must refuse or resample."""

import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "window"))
from wavfile import chunk, wav  # noqa: E402


def ramp(count, step, width):
    return bytes((i * step) & 0xFF for i in range(count * width))


IMA = struct.pack("<hBB", 1000, 10, 0) + ramp(28, 7, 1)          # one 32-byte block, 57 samples
MS_PAIRS = [(256, 0), (512, -256), (0, 0), (192, 64), (240, 0), (460, -208), (392, -232)]
MS_EXT = struct.pack("<HH", 52, len(MS_PAIRS)) + b"".join(struct.pack("<hh", *p) for p in MS_PAIRS)
MS = struct.pack("<Bhhh", 1, 64, 300, 200) + ramp(25, 5, 1)      # one 32-byte block, 52 samples
GUID_TAIL = b"\0\0\0\0\x10\0\x80\0\0\xAA\0\x38\x9B\x71"

FILES = {
    "pcm8-mono-22050.wav": wav(1, 1, 22050, 8, 1, ramp(40, 3, 1)),
    "pcm16-stereo-44100.wav": wav(1, 2, 44100, 16, 4, ramp(20, 11, 4)),
    "pcm24-stereo-48000.wav": wav(1, 2, 48000, 24, 6, ramp(12, 13, 6)),
    "pcm32-mono-32000.wav": wav(1, 1, 32000, 32, 4, ramp(16, 17, 4)),
    "float-stereo-44100.wav": wav(3, 2, 44100, 32, 8, b"\0\0\0\x3f\0\0\0\xbf" * 10, b"", 10),
    "alaw-mono-8000.wav": wav(6, 1, 8000, 8, 1, ramp(30, 9, 1), b"", 30),
    "mulaw-stereo-8000.wav": wav(7, 2, 8000, 8, 2, ramp(15, 9, 2), b"", 15),
    "ima-adpcm-mono-22050.wav": wav(0x11, 1, 22050, 4, 32, IMA * 2, struct.pack("<H", 57), 114),
    "ms-adpcm-mono-16000.wav": wav(2, 1, 16000, 4, 32, MS * 2, MS_EXT, 104),
    "extensible-pcm16-mono-48000.wav": wav(0xFFFE, 1, 48000, 16, 2, ramp(20, 5, 2),
                                           struct.pack("<HI", 16, 4) + struct.pack("<H", 1) + GUID_TAIL),
    "pcm16-mono-1hz.wav": wav(1, 1, 1, 16, 2, b"\x39\x30"),
    "pcm16-mono-1000hz.wav": wav(1, 1, 1000, 16, 2, ramp(50, 3, 2)),
    "pcm16-mono-384000hz.wav": wav(1, 1, 384000, 16, 2, ramp(50, 3, 2)),
    "list-then-pcm16.wav": b"RIFF" + struct.pack("<I", 4 + 12 + 24 + 12) + b"WAVE"
        + chunk(b"LIST", b"abc") + chunk(b"fmt ", struct.pack("<HHIIHH", 1, 1, 8000, 16000, 2, 16))
        + chunk(b"data", b"\1\2\3\4"),
}

folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus", "sound")
os.makedirs(folder, exist_ok=True)
for name, data in FILES.items():
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
