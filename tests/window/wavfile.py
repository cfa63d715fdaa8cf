"""RIFF WAVE files written byte by byte, for the sound tests and the fuzzer's corpus."""

import struct


def chunk(tag, body):
    return tag + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")


def wav(tag, channels, rate, bits, block, data, extension=None, fact=None):
    """A RIFF WAVE file: fmt (with cbSize and extension when given), fact when given, data."""
    fmt = struct.pack("<HHIIHH", tag, channels, rate, rate * block, block, bits)
    if extension is not None:
        fmt += struct.pack("<H", len(extension)) + extension
    body = b"WAVE" + chunk(b"fmt ", fmt)
    if fact is not None:
        body += chunk(b"fact", struct.pack("<I", fact))
    body += chunk(b"data", data)
    return b"RIFF" + struct.pack("<I", len(body)) + body
