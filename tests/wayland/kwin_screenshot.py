"""kwin's screen as a binary PPM on standard output: its
org.kde.KWin.ScreenShot2 (on the session bus) asked for the active screen,
or for the output named, with the cursor drawn in too where asked, which it
writes into a pipe as a QImage's bytes. Run as kwin's user.

    kwin_screenshot.py [--cursor] [OUTPUT]
"""

import os
import select
import sys
import threading

import dbus

# QImage formats kwin sends, to the place of red, green and blue in each pixel.
_RGB32 = {4: (2, 1, 0), 5: (2, 1, 0), 6: (2, 1, 0)}  # 0xAARRGGBB words, little-endian


def main():
    bus = dbus.SessionBus()
    shooter = dbus.Interface(bus.get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2"),
                             "org.kde.KWin.ScreenShot2")
    readable, writable = os.pipe()
    chunks, size = [], []

    def read():
        # Until the picture's size once kwin has told it: with more than one
        # output kwin keeps its end open well past the last byte.
        while not size or sum(map(len, chunks)) < size[0]:
            if select.select([readable], [], [], 0.1)[0]:
                chunk = os.read(readable, 1 << 20)
                if not chunk:
                    return
                chunks.append(chunk)

    # Read while kwin writes: a screen is more than a pipe holds.
    reader = threading.Thread(target=read)
    reader.start()
    arguments = sys.argv[1:]
    options = {"native-resolution": True, "include-cursor": arguments[:1] == ["--cursor"]}
    arguments = arguments[options["include-cursor"]:]
    pipe = dbus.types.UnixFd(writable)
    if arguments:
        info = shooter.CaptureScreen(arguments[0], options, pipe, timeout=10)
    else:
        info = shooter.CaptureActiveScreen(options, pipe, timeout=10)
    os.close(writable)
    width, height, stride = int(info["width"]), int(info["height"]), int(info["stride"])
    size.append(stride * height)
    reader.join(10)
    data = b"".join(chunks)
    order = _RGB32.get(int(info["format"]))
    if order is None or len(data) < stride * height:
        sys.exit("kwin sent %d bytes of format %s" % (len(data), info["format"]))
    out = bytearray(width * height * 3)
    for y in range(height):
        row = data[y * stride:y * stride + width * 4]
        for channel, at in enumerate(order):
            out[y * width * 3 + channel:(y + 1) * width * 3:3] = row[at::4]
    sys.stdout.buffer.write(b"P6\n%d %d\n255\n" % (width, height) + bytes(out))


if __name__ == "__main__":
    main()
