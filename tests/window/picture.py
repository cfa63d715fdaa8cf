"""What the show puts on the screen, told from screenshots (harness.Display.screenshot):
the first backdrop's bands, the title's colour and the figures.

    shot = picture.wait_for_bands(d, (60, 50, 640, 480))   # the first backdrop whole in that box
    picture.band_errors(shot, (60, 50, 640, 480), 20)       # [] when column 20 is right
    counts = picture.wait_for_figures(d, 50)                 # (near, far) figure pixels
    picture.wait_for_title(d)                                # the title card's pause begun
    picture.wait_for_drawing(d, show)                        # a figure being drawn
    picture.white_pixels(shot, picture.frame_rate_corner(box)) # the frame rate's text there

A box is (left, top, width, height) on the screen; None is the whole screen.
"""

import math

import harness

GOLD = (255, 200, 0)  # the title's colour
WHITE = 0xF0  # every channel at least this: the frame rate's text, which the show never draws


def pixel(shot, x, y):
    """(r, g, b) at (x, y) of shot."""
    width, _, data = shot
    i = (y * width + x) * 3
    return tuple(data[i:i + 3])


def _box(shot, box):
    return box if box is not None else (0, 0, shot[0], shot[1])


def band_colour(row, height):
    """The first backdrop's colour at row of a window height rows tall: bands
    height // 200 rows thick, blue rising by one a band to 100 and falling, and
    black beyond the 201st band, where the window stays as it was."""
    band = row // (height // 200)
    blue = 0 if band > 200 else band if band <= 100 else 200 - band
    return (0, 0, blue)


def band_errors(shot, box, column):
    """The rows of box whose pixel in the given column (counted from the box's
    left) is not the first backdrop's, as (row, got, expected)."""
    left, top, _, height = _box(shot, box)
    wrong = []
    for row in range(height):
        expected = band_colour(row, height)
        got = pixel(shot, left + column, top + row)
        if got != expected:
            wrong.append((row, got, expected))
    return wrong


def wait_for_bands(d, box=None, deadline=15, also=None):
    """The first screenshot showing the first backdrop whole in box, every row
    of its column 8 (which no figure reaches) in its band's colour, and for
    which also(shot) holds if given; None if none does within deadline
    seconds. A frame half presented shows some bands and not others: the
    whole column is what is waited for, not one pixel of it."""
    return d.wait_for_screen(lambda s: not band_errors(s, box, 8) and (also is None or also(s)),
                             deadline, 0.2)


def figure_reach(height):
    """How far from the centre a figure may reach on a window height rows tall:
    no point of one lies further out than 2 r - R, r below RollSpan + RollMin and
    R at least 0, with a few pixels to spare."""
    return 2 * (round(height / 5) + round(height / 10)) + 4


def figure_pixels(shot, box=None):
    """(pixels of figures within their reach of box's centre, those further out),
    every other row and column; None while the title is still up, its edges being
    blends of its gold and the backdrop. Figures are the pixels no backdrop (red
    and green 0) could show."""
    left, top, width, height = _box(shot, box)
    centre = (left + round(width / 2), top + round(height / 2))
    reach = figure_reach(height)
    shot_width, _, data = shot
    near = far = 0
    for y in range(top, top + height, 2):
        row = y * shot_width * 3
        for x in range(left, left + width, 2):
            i = row + x * 3
            rgb = (data[i], data[i + 1], data[i + 2])
            if rgb == GOLD:
                return None
            if rgb[:2] == (0, 0):
                continue
            if math.hypot(x - centre[0], y - centre[1]) <= reach:
                near += 1
            else:
                far += 1
    return near, far


def wait_for_figures(d, least, box=None, deadline=20):
    """figure_pixels of the first screenshot, taken every half second, with more
    than least figure pixels in box over the first backdrop (before it is
    there, box holds whatever the window showed); None if none has within
    deadline seconds."""
    found = []

    def enough(shot):
        if band_errors(shot, box, 8):
            return False
        counts = figure_pixels(shot, box)
        if counts is not None and counts[0] > least:
            found.append(counts)
            return True
        return False

    return found[-1] if d.wait_for_screen(enough, deadline, 0.5) else None


def title_shown(shot, box=None):
    """Whether pixels of the title's gold stand in box."""
    left, top, width, height = _box(shot, box)
    shot_width, _, data = shot
    gold = bytes(GOLD)
    for y in range(top, top + height):
        row = data[(y * shot_width + left) * 3:(y * shot_width + left + width) * 3]
        at = row.find(gold)
        while at >= 0:
            if at % 3 == 0:
                return True
            at = row.find(gold, at + 1)
    return False


def wait_for_title(d, box=None, deadline=15):
    """True once the title card stands in box: it is presented as its three
    seconds' pause begins, so the show is in that pause then. False if not
    within deadline seconds."""
    return bool(d.wait_for_screen(lambda s: title_shown(s, box), deadline, 0.1))


def wait_for_drawing(d, process, box=None, deadline=20):
    """True once the screen shows figures in box and the program then sends
    again: a figure is being drawn, point by point, at that moment. False if
    not within deadline seconds."""
    least = max(10, (box[2] * box[3] if box else d.width * d.height) // 9600)
    return (wait_for_figures(d, least, box, deadline) is not None and
            harness.wait_for_sending(process, deadline=deadline))


def white_pixels(shot, box=None):
    """How many pixels of box are white: the frame rate's text."""
    width, _, data = shot
    left, top, w, h = _box(shot, box)
    count = 0
    for y in range(top, top + h):
        row = data[(y * width + left) * 3:(y * width + left + w) * 3]
        count += sum(1 for i in range(0, len(row), 3)
                     if row[i] >= WHITE and row[i + 1] >= WHITE and row[i + 2] >= WHITE)
    return count


def frame_rate_corner(box=None, shot=None):
    """The bottom-left part of box (of shot's screen when None) where the frame rate stands:
    two lines of 18-point text, 10 pixels in."""
    left, top, width, height = box if box is not None else (0, 0, shot[0], shot[1])
    return (left, top + height - 90, min(width, 260), 90)


def region(shot, box):
    """The bytes of box in shot, row by row: to tell whether it changed."""
    width, _, data = shot
    left, top, w, h = box
    return b"".join(data[(y * width + left) * 3:(y * width + left + w) * 3]
                    for y in range(top, top + h))
