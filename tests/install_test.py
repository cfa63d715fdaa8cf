"""What `cmake --install` lays down: the program and its sound module, the entries through which the
screen savers find it, the link that lets MATE and Xfce run it, and the menu
entry, icon, AppStream metadata, manual page, licence and changelog that the
package carries too.

Usage: install_test.py CMAKE BUILD_DIR"""

import configparser
import email.utils
import glob
import gzip
import os
import re
import shlex
import shutil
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

    def entry(self, *where):
        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str
        parser.read(self.path("share", "applications", *(where or ("screensavers",)), "zarvo.desktop"))
        return parser["Desktop Entry"]

    def assertValidEntry(self, entry_file):
        check = subprocess.run(["desktop-file-validate", entry_file],
                               capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        self.assertEqual([line for line in check.stdout.splitlines() if ": error:" in line], [])

    def test_the_program_lands_in_bin(self):
        program = self.path("bin", "zarvo")
        self.assertTrue(os.path.isfile(program) and not os.path.islink(program))
        self.assertTrue(os.access(program, os.X_OK))

    def test_the_sound_module_lands_in_the_programs_private_folder(self):
        """One zarvo-sound.so, in a folder of the program's own under the libraries, with
        nothing shown but its entry point, linked to the sound's libraries; none beside the
        program, which finds it from its own folder however the tree is moved."""
        found = glob.glob(self.path("lib*", "**", "zarvo", "zarvo-sound.so"), recursive=True)
        self.assertEqual(len(found), 1, found)
        module = found[0]
        self.assertFalse(os.path.exists(self.path("bin", "zarvo-sound.so")))
        shown = subprocess.run(["nm", "-D", "--defined-only", module], capture_output=True,
                               text=True, check=True).stdout
        names = {line.split()[-1] for line in shown.splitlines()
                 if line.split()[-2] in ("T", "W", "D", "B")}
        self.assertEqual(names - {"_edata", "_end", "__bss_start"}, {"zarvo_new_sound"})
        dynamic = subprocess.run(["readelf", "-d", module], capture_output=True, text=True,
                                 check=True).stdout
        for library in ("libasound.so.2", "libSDL2-2.0.so.0"):
            self.assertIn("[%s]" % library, dynamic)
        self.assertNotIn("(SONAME)", dynamic)  # a private module, not a library to link to
        program = subprocess.run(["readelf", "-d", self.path("bin", "zarvo")], capture_output=True,
                                 text=True, check=True).stdout
        self.assertNotIn("[libasound.so.2]", program)

    def test_the_desktop_entry_is_valid_and_runs_the_program_as_a_module(self):
        self.assertValidEntry(self.path("share", "applications", "screensavers", "zarvo.desktop"))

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
        # As every display mode Debian ships writes it.
        self.assertEqual([c.get("arg") for c in root.iter("command")], ["--root"])
        description = root.findtext("_description", "")
        self.assertRegex(description, r"(?m)^Written by .+; \d{4}\.$")
        for place in ("~/.config/zarvo/", "/usr/share/zarvo/"):
            self.assertIn(place, description)

    def test_the_settings_switches_give_lines_the_program_takes(self):
        """The sound switch, on by default, writes --no-sound when turned off, and the frame
        rate's, off by default, --fps when turned on; every line the settings can write is
        one the program takes (an argument it refused would fail before --version is read)."""
        root = ElementTree.parse(self.path("share", "xscreensaver", "config", "zarvo.xml")).getroot()
        switches = [(b.get("id"), b.get("arg-set"), b.get("arg-unset")) for b in root.iter("boolean")]
        self.assertEqual(switches, [("sound", None, "--no-sound"), ("showfps", "--fps", None)])
        command = [c.get("arg") for c in root.iter("command")]
        for extra in ([], ["--no-sound"], ["--fps"], ["--no-sound", "--fps"]):
            done = subprocess.run([self.path("bin", "zarvo")] + command + extra + ["--version"],
                                  capture_output=True, text=True, timeout=30)
            self.assertEqual((done.returncode, done.stderr), (0, ""), extra)

    def test_the_frame_rate_switch_is_written_as_the_peers_write_it(self):
        """Every attribute of it, as in each of XScreenSaver's own descriptions that offer one."""
        peers = "/usr/share/xscreensaver/config"
        if not os.path.isdir(peers):
            self.skipTest("XScreenSaver's descriptions are not installed")
        root = ElementTree.parse(self.path("share", "xscreensaver", "config", "zarvo.xml")).getroot()
        ours = [b.attrib for b in root.iter("boolean") if b.get("id") == "showfps"]
        theirs = set()
        for name in sorted(os.listdir(peers)):
            if name.endswith(".xml") and name != "zarvo.xml":
                peer = ElementTree.parse(os.path.join(peers, name)).getroot()
                theirs.update(tuple(sorted(b.attrib.items())) for b in peer.iter("boolean")
                              if b.get("id") == "showfps")
        if not theirs:
            self.skipTest("no description of XScreenSaver's offers the frame rate")
        self.assertEqual(len(ours), 1)
        self.assertEqual({tuple(sorted(ours[0].items()))}, theirs)

    def test_the_display_mode_link_leads_to_the_program_in_bin(self):
        link = self.path("libexec", "xscreensaver", "zarvo")
        self.assertTrue(os.path.islink(link))
        # Relative, so that the installed tree can be moved (DESTDIR, packages) whole.
        self.assertFalse(os.path.isabs(os.readlink(link)))
        # The program's own folder, where the sound file goes, is still bin/.
        self.assertEqual(os.path.realpath(link), os.path.realpath(self.path("bin", "zarvo")))

    def test_the_menu_entry_starts_the_show_with_its_icon(self):
        self.assertValidEntry(self.path("share", "applications", "zarvo.desktop"))
        entry = self.entry(".")
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(shlex.split(entry["Exec"]), ["zarvo"])
        self.assertEqual(entry["Icon"], "zarvo")
        # Not a theme of its own in MATE's list, which takes every Screensaver entry.
        self.assertNotIn("Screensaver", entry["Categories"].split(";"))
        icon = self.path("share", "icons", "hicolor", "scalable", "apps", "zarvo.svg")
        self.assertEqual(ElementTree.parse(icon).getroot().tag, "{http://www.w3.org/2000/svg}svg")

    def metainfo(self):
        """The one AppStream file, as software centres find it: (its path, its root)."""
        folder = self.path("share", "metainfo")
        names = os.listdir(folder)
        self.assertEqual(len(names), 1, names)
        path = os.path.join(folder, names[0])
        return path, ElementTree.parse(path).getroot()

    def test_the_appstream_metadata_describes_the_menu_entry_and_the_release(self):
        path, root = self.metainfo()
        self.assertEqual(root.tag, "component")
        self.assertEqual(root.get("type"), "desktop-application")
        # AppStream finds a component's file by its id, which is in reverse-DNS form.
        component = root.findtext("id")
        self.assertEqual(os.path.basename(path), component + ".metainfo.xml")
        self.assertRegex(component, r"^[a-z][a-z0-9_]*(\.[a-z][a-z0-9_]*){2,}$")

        # Launched from the menu entry, not from the screen savers' (whose id is
        # screensavers-zarvo.desktop), and listed as the menu lists it.
        launchables = [(l.get("type"), l.text) for l in root.iter("launchable")]
        self.assertEqual(launchables, [("desktop-id", "zarvo.desktop")])
        entry = self.entry(".")
        self.assertEqual(root.findtext("name"), entry["Name"])
        self.assertEqual([c.text for c in root.iter("category")],
                         [c for c in entry["Categories"].split(";") if c])
        self.assertEqual([b.text for b in root.iter("binary")], ["zarvo"])
        self.assertTrue(os.access(self.path("bin", "zarvo"), os.X_OK))

        # Both licences are the one debian/copyright gives every file: MIT is Expat.
        with open(self.path("share", "doc", "zarvo", "copyright")) as f:
            self.assertRegex(f.read(), r"(?m)^Files: \*\n(?:\S.*\n)*License: Expat$")
        self.assertEqual(root.findtext("metadata_license"), "MIT")
        self.assertEqual(root.findtext("project_license"), "MIT")
        self.assertEqual([r.get("type") for r in root.iter("content_rating")], ["oars-1.1"])

        # The newest release is the changelog's newest, on the day the changelog gives.
        with gzip.open(self.path("share", "doc", "zarvo", "changelog.gz"), "rt") as f:
            changes = f.read()
        version = re.match(r"zarvo \(([^)]+)\)", changes).group(1)
        signed = re.search(r"(?m)^ -- .+?>  (.+)$", changes).group(1)
        day = email.utils.parsedate_to_datetime(signed).date().isoformat()
        newest = root.find("releases/release")
        self.assertEqual((newest.get("version"), newest.get("date")), (version, day))

    def test_the_appstream_metadata_passes_appstreams_own_check(self):
        """appstreamcli checks the file and, in the installed tree, the menu entry it names;
        a warning or an error fails, a note is shown."""
        if shutil.which("appstreamcli") is None:
            self.skipTest("appstreamcli is not installed (Debian package appstream)")
        check = subprocess.run(["appstreamcli", "validate-tree", "--pedantic", "--no-net",
                                self.prefix], capture_output=True, text=True)
        told = check.stdout + check.stderr
        self.assertEqual(check.returncode, 0, told)
        self.assertNotRegex(told, r"(?m)^\s*[EW]: ", told)
        self.assertIn(os.path.basename(self.metainfo()[0]), told)
        print(told, file=sys.stderr)

    def test_the_manual_page_is_section_6_gzipped_without_a_time_stamp(self):
        page = self.path("share", "man", "man6", "zarvo.6.gz")
        with open(page, "rb") as f:
            header = f.read(10)
        # gzip's header: no original name (flag 0x08) and a zero time, as with gzip -n; -9 as 2.
        self.assertEqual(header[:2], b"\x1f\x8b")
        self.assertEqual(header[3] & 0x08, 0)
        self.assertEqual(header[4:8], b"\0\0\0\0")
        self.assertEqual(header[8], 2)
        text = gzip.decompress(open(page, "rb").read()).decode()
        self.assertTrue(text.startswith(".TH ZARVO 6 "), text[:40])
        for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES", "ENVIRONMENT",
                        "EXIT STATUS", "SEE ALSO"):
            self.assertRegex(text, r"(?m)^\.SH \"?%s\"?$" % section)
        # man's own check, as lintian runs it: groff says nothing about the page.
        shown = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page],
                               capture_output=True, text=True,
                               env=dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80"))
        self.assertEqual(shown.returncode, 0, shown.stderr)
        self.assertEqual(shown.stderr, "")

    def test_the_manual_names_every_option_variable_and_place(self):
        """Every option that --help lists is in the manual, with the environment the program
        reads, the sound's places and how a display mode ends."""
        page = self.path("share", "man", "man6", "zarvo.6.gz")
        shown = subprocess.run(["man", "-l", page], capture_output=True, text=True,
                               env=dict(os.environ, LC_ALL="C", MANWIDTH="200", MANPAGER="cat"))
        text = shown.stdout
        helped = subprocess.run([self.path("bin", "zarvo"), "--help"], capture_output=True,
                                text=True).stdout
        options = set(re.findall(r"(?<![\w/-])--?[a-z][a-z0-9-]*", helped))
        self.assertGreater(len(options), 15, helped)
        for option in sorted(options):
            self.assertRegex(text, r"(?<![\w-])--?%s\b" % re.escape(option.lstrip("-")), option)
        for told in ("DISPLAY", "WAYLAND_DISPLAY", "XSCREENSAVER_WINDOW", "XDG_CONFIG_HOME",
                     "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "~/.config/zarvo/zarvo.wav",
                     "/usr/share/zarvo/zarvo.wav", "status 143"):
            self.assertIn(told, text)

    def test_the_licence_and_changelog_lie_in_the_documentation_folder(self):
        docs = self.path("share", "doc", "zarvo")
        with open(os.path.join(docs, "copyright")) as f:
            copyright_text = f.read()
        self.assertTrue(copyright_text.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        self.assertIn("\nLicense: Expat\n", copyright_text)
        with gzip.open(os.path.join(docs, "changelog.gz"), "rt") as f:
            self.assertRegex(f.readline(), r"^zarvo \(\d+\.\d+\.\d+\) unstable; urgency=")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
