"""The program native on mutter 43 (headless, one virtual monitor), started
with no X display: the matrix's cases (matrix.py), keys and clicks through
mutter's remote desktop, the screen read from its screen cast."""

import unittest

import compositors
import matrix


class OnMutter(matrix.Seen, matrix.Input, unittest.TestCase):
    @classmethod
    def compositor(cls, stack):
        return stack.enter_context(compositors.Mutter(800, 600))


if __name__ == "__main__":
    compositors.harness.main()
