"""sway 1.7's idle timeouts (KDE's org_kde_kwin_idle, as wlroots serves it)
held off while the native show is seen, as on kwin (test_kwin.py)."""

import unittest

import compositors
import matrix


class OnSway(matrix.Idle, unittest.TestCase):
    @classmethod
    def compositor(cls, stack):
        return stack.enter_context(compositors.Sway([(800, 600)]))


if __name__ == "__main__":
    compositors.harness.main()
