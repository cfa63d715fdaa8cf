"""What the show puts on the screen, told from screenshots (harness.Display.screenshot):
the first backdrop's bands, the title's colour and the figures.

    shot = picture.wait_for_bands(d, (60, 50, 640, 480))   # the first backdrop in that box
    picture.band_errors(shot, (60, 50, 640, 480), 8)        # [] when column 8 is right
    counts = picture.wait_for_figures(d, 50)                 # (near, far) figure pixels

A box is (left, top, width, height) on the screen; None is the whole screen.
"""

import math

GOLD = (255, 200, 0)  # the title's colour
BLUEST = (0, 0, 100)  # the first backdrop's middle band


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


def bluest_row(height):
    """The first row of the first backdrop's middle band."""
    return (height // 200) * 100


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


def wait_for_bands(d, box=None, deadline=15):
    """A screenshot showing the first backdrop in box, or None: its bluest band
    at column 8 of the box, which no figure reaches."""
    left, top, _, height = box if box is not None else (0, 0, d.width, d.height)
    return d.wait_for_screen(lambda s: pixel(s, left + 8, top + bluest_row(height)) == BLUEST,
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
    than least figure pixels in box; None if none has within deadline seconds."""
    found = []

    def enough(shot):
        counts = figure_pixels(shot, box)
        if counts is not None and counts[0] > least:
            found.append(counts)
            return True
        return False

    return found[-1] if d.wait_for_screen(enough, deadline, 0.5) else None
