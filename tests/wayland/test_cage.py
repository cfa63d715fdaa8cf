"""The program native on cage, wlroots' kiosk, started beside cage's own
program with no X display: the matrix's cases (matrix.py) on cage's X11
backend in an X server of the test's own, which gives its seat a keyboard and
a pointer (cage 0.1.4 offers no virtual ones, and its headless seat has none)
and a screen read as cage shows it (on its headless backend grim reads a
still full-screen window as stale: see compositors.Cage)."""

import unittest

import compositors
import matrix


class OnX(matrix.Seen, matrix.Input, unittest.TestCase):
    @classmethod
    def compositor(cls, stack):
        display = stack.enter_context(compositors.harness.Display(1024, 768))
        return stack.enter_context(compositors.Cage(display))


if __name__ == "__main__":
    compositors.harness.main()
