"""The program native on wayfire 0.7 (wlroots' headless backend, pixman
renderer, a configuration of the test's own), started with no X display: the
matrix's cases (matrix.py), keys and clicks through wlroots' virtual keyboard
and pointer."""

import unittest

import compositors
import matrix


class OnWayfire(matrix.Seen, matrix.Input, unittest.TestCase):
    @classmethod
    def compositor(cls, stack):
        return stack.enter_context(compositors.Wayfire(800, 600))


if __name__ == "__main__":
    compositors.harness.main()
