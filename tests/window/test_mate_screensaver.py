"""The program as the display mode of a real MATE screensaver, on a private
session bus (there is no session manager here, so mate-screensaver-command
starts and stops it): it draws the show in the screensaver's window and ends
with the screensaver, leaving no process behind.

MATE runs only programs kept in its display-mode folders. Instead of putting
a copy there, the entry names the program by a path relative to one of those
folders, which the daemon, started in that folder, runs as it is."""

import os
import sys
import time
import unittest

import daemons
import harness

ZARVO = harness.binary()

# The folders mate-screensaver takes display modes from, as Debian builds it.
MODE_FOLDERS = ["/usr/lib/mate-screensaver", "/usr/libexec/xscreensaver", "/usr/lib/xscreensaver"]

ENTRY = """\
[Desktop Entry]
Type=Application
Name=Zarvo
Exec={exec} -root
Categories=Screensaver;
OnlyShowIn=MATE;
"""

SETTINGS = """\
[org/mate/screensaver]
mode='single'
themes=['screensavers-zarvo']
lock-enabled=false
idle-activation-enabled=false
"""


class MateScreensaver(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        daemons.require("mate-screensaver", "mate-screensaver-command", "dbus-daemon")

    def test_draws_in_its_window_and_ends_with_it(self):
        folder = next((f for f in MODE_FOLDERS if os.path.isdir(f)), None)
        if folder is None:
            self.skipTest("none of mate-screensaver's display-mode folders exists")
        with harness.Display(800, 600) as d, daemons.Sandbox(d, ZARVO, sound=True) as box:
            box.write(".local/share/applications/screensavers/zarvo.desktop",
                      ENTRY.format(exec=os.path.relpath(box.program, folder)))
            box.write(".config/glib-2.0/settings/keyfile", SETTINGS)
            box.env.update({"GSETTINGS_BACKEND": "keyfile", "XDG_CURRENT_DESKTOP": "MATE",
                            "XDG_CONFIG_HOME": box.home + "/.config",
                            "XDG_DATA_HOME": box.home + "/.local/share"})
            with daemons.SessionBus(d, box) as bus:
                box.env.update(bus.env)
                saver = d.start(box.as_user(["mate-screensaver", "--no-daemon"]), box.env,
                                cwd=folder)
                # Ready once it answers on the bus.
                self.assertTrue(harness.wait_until(
                    lambda: box.run(["mate-screensaver-command", "--query"]).returncode == 0, 20),
                    "mate-screensaver did not start")
                self.assertEqual(box.run(["mate-screensaver-command", "--activate"]).returncode, 0)
                copies = harness.wait_until(box.running, 20)
                self.assertEqual(len(copies or []), 1, "copies running: %s" % copies)
                self.assertTrue(d.wait_for(lambda: d.pixel(8, 300) == (0, 0, 100), 20, 0.2),
                                "no backdrop in the screensaver's window")
                # Drawing, the copy has its signals' table, installed first thing.
                started = time.monotonic()
                self.assertEqual(box.run(["mate-screensaver-command", "--deactivate"]).returncode, 0)
                self.assertIsNotNone(daemons.wait_gone(copies[0], harness.ENDS),
                                     "the copy outlived the stop")
                # The command, the bus and the daemon come before the program's
                # SIGTERM; how soon the program dies of it is test_module.py's figure.
                print("stop -> exit: %.0f ms" % ((time.monotonic() - started) * 1000),
                      file=sys.stderr)
                self.assertIsNone(saver.poll(), "mate-screensaver ended")
                saver.terminate()
                d.wait_exit(saver, harness.ENDS)
            harness.wait_until(lambda: not box.marked() and not box.running(), harness.ENDS)
            self.assertEqual(box.running(), [])
            self.assertEqual(box.marked(), [], "left running: %s" % daemons.describe(box.marked()))


if __name__ == "__main__":
    harness.main()
