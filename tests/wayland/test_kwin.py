"""The program native on kwin_wayland 5.27 (virtual backend), started with no
X display: the matrix's cases (matrix.py), keys and clicks through KDE's fake
input, and kwin's idle timeouts held off while the show is seen."""

import unittest

import compositors
import matrix


class OnKWin(matrix.Seen, matrix.Input, matrix.Idle, unittest.TestCase):
    @classmethod
    def compositor(cls, stack):
        return stack.enter_context(compositors.KWin(800, 600))


if __name__ == "__main__":
    compositors.harness.main()
