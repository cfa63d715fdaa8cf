"""What `cmake --install` lays down: the program, the entries through which the
screen savers find it, and the link that lets MATE and Xfce run it.

Usage: install_test.py CMAKE BUILD_DIR"""

import configparser
import os
import shlex
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

CMAKE, BUILD = sys.argv[1], sys.argv[2]


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="zarvo-install-")
        cls.prefix = cls.folder.name
        subprocess.run([CMAKE, "--install", BUILD, "--prefix", cls.prefix],
                       check=True, stdout=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def path(self, *parts):
        return os.path.join(self.prefix, *parts)

    def entry(self):
        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str
        parser.read(self.path("share", "applications", "screensavers", "zarvo.desktop"))
        return parser["Desktop Entry"]

    def test_the_program_lands_in_bin(self):
        program = self.path("bin", "zarvo")
        self.assertTrue(os.path.isfile(program) and not os.path.islink(program))
        self.assertTrue(os.access(program, os.X_OK))

    def test_the_desktop_entry_is_valid_and_runs_the_program_as_a_module(self):
        entry_file = self.path("share", "applications", "screensavers", "zarvo.desktop")
        check = subprocess.run(["desktop-file-validate", entry_file],
                               capture_output=True, text=True)
        errors = [line for line in check.stdout.splitlines() if ": error:" in line]
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        self.assertEqual(errors, [])

        entry = self.entry()
        self.assertEqual(entry["Type"], "Application")
        self.assertIn("Screensaver", entry["Categories"].split(";"))
        shown_in = entry["OnlyShowIn"].split(";")
        self.assertIn("MATE", shown_in)
        self.assertIn("XFCE", shown_in)
        # MATE leaves out NoDisplay entries from its list of themes.
        self.assertNotEqual(entry.get("NoDisplay", "false"), "true")
        # The daemons look the command up by name in their folders of display modes.
        self.assertEqual(shlex.split(entry["Exec"]), ["zarvo", "-root"])
        self.assertEqual(entry["TryExec"], "zarvo")

    def test_the_xscreensaver_description_names_the_program(self):
        root = ElementTree.parse(self.path("share", "xscreensaver", "config", "zarvo.xml")).getroot()
        self.assertEqual(root.tag, "screensaver")
        # The settings find NAME.xml by the first word of the programs: line.
        self.assertEqual(root.get("name"), "zarvo")
        self.assertEqual(root.get("_label"), self.entry()["Name"])
        self.assertEqual([c.get("arg") for c in root.iter("command")], ["-root"])
        self.assertTrue(root.findtext("_description", "").strip())

    def test_the_display_mode_link_leads_to_the_program_in_bin(self):
        link = self.path("libexec", "xscreensaver", "zarvo")
        self.assertTrue(os.path.islink(link))
        # Relative, so that the installed tree can be moved (DESTDIR, packages) whole.
        self.assertFalse(os.path.isabs(os.readlink(link)))
        # The program's own folder, where the sound file goes, is still bin/.
        self.assertEqual(os.path.realpath(link), os.path.realpath(self.path("bin", "zarvo")))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
