"""What the show looks like, the same whatever shows it: the title card as the X
show draws it, and figures over the first backdrop, read from screenshots
(width, height, RGB bytes) of any compositor or X server."""

import math
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window"))

import harness  # noqa: E402
import picture  # noqa: E402


def has_title(shot):
    """Whether the title's gold shows anywhere: its three lines go out together."""
    data = shot[2]
    gold = bytes(picture.GOLD)
    at = data.find(gold)
    while at >= 0:
        if at % 3 == 0:
            return True
        at = data.find(gold, at + 1)
    return False


def x_title(binary, width, height, dpi=None):
    """The title card of the show on an Xvfb of that size (Xft.dpi set when given)."""
    with harness.Display(width, height) as d:
        if dpi is not None:
            subprocess.run(["xrdb", "-merge"], input=b"Xft.dpi: %d\n" % dpi, env=d.env(),
                           check=True, timeout=30)
        show = d.start([binary, "--x11"])
        # The whole title card: X may show a frame half presented, so the
        # shot is taken once the program has sent all of it and gone quiet,
        # in the title's pause.
        shot = d.wait_for_screen(has_title, 15)
        if shot is not None and harness.wait_for_quiet(show, 0.3, 10):
            shot = d.screenshot()
        d.key("space")
        d.wait_exit(show, 5)
        if shot is None:
            raise AssertionError("no title card on X at %dx%d" % (width, height))
        return shot


def differences(a, b, most=5):
    """How many pixels two shots of one size differ in, with the first few."""
    if a[:2] != b[:2]:
        return -1, ["sizes %dx%d and %dx%d" % (a[0], a[1], b[0], b[1])]
    width, _, da = a
    db = b[2]
    count, first = 0, []
    for i in range(0, len(da), 3):
        if da[i:i + 3] != db[i:i + 3]:
            count += 1
            if len(first) < most:
                p = i // 3
                first.append("(%d,%d) %s vs %s" % (p % width, p // width, tuple(da[i:i + 3]),
                                                  tuple(db[i:i + 3])))
    return count, first


def figures_over_backdrop(shot):
    """(figure pixels, pixels wrong): every pixel is the first backdrop's, as X
    draws it, or a figure's (no backdrop has red or green) within a figure's
    reach of the centre."""
    width, height, data = shot
    centre = (round(width / 2), round(height / 2))
    reach = picture.figure_reach(height)
    figures, wrong = 0, []
    for y in range(height):
        expected = bytes(picture.band_colour(y, height))
        row = y * width * 3
        for x in range(width):
            rgb = data[row + 3 * x:row + 3 * x + 3]
            if rgb[0] == 0 and rgb[1] == 0:
                if rgb != expected:
                    wrong.append((x, y, tuple(rgb), tuple(expected)))
            elif math.hypot(x - centre[0], y - centre[1]) <= reach:
                figures += 1
            else:
                wrong.append((x, y, tuple(rgb), "far from the centre"))
    return figures, wrong


def all_black(shot):
    return not any(shot[2])


def blanked(shot, box):
    """shot with the pixels of box (left, top, width, height) black."""
    width, height, data = shot
    left, top, w, h = box
    out = bytearray(data)
    for y in range(top, top + h):
        out[(y * width + left) * 3:(y * width + left + w) * 3] = bytes(3 * w)
    return width, height, bytes(out)


def bare(shot):
    """Whether nothing of any client's lies on the output: all of it one colour
    that is not black (a compositor's own clear colour; covers are black)."""
    data = shot[2]
    return data[:3] != b"\0\0\0" and data == data[:3] * (len(data) // 3)


def one_colour(shot, colour):
    """Whether every pixel of shot is colour (r, g, b)."""
    return shot[2] == bytes(colour) * (len(shot[2]) // 3)
