"""-daemonize (-f) on X, as an idle tool such as xss-lock runs it: the command
returns 0 once the show is on the screen, the show going on detached until a
key ends it; a display that cannot be opened is the command's status."""

import os
import subprocess
import unittest

import harness
import picture

ZARVO = harness.binary()


class Detached(unittest.TestCase):
    def test_returns_once_shown_and_a_key_ends_the_show(self):
        with harness.Display(800, 600) as d:
            d.keep()  # the server stays up between the show's connection and the key's
            before = d.clients()
            command = d.start([ZARVO, "-f"])
            self.assertEqual(d.wait_exit(command, 20), 0, d.output(command))
            # Up when it returned: its windows are there, its connection open.
            self.assertGreater(d.clients(), before, "the show is not running")
            self.assertTrue(picture.wait_for_title(d), "no title card")
            d.key("space")
            self.assertTrue(harness.wait_until(lambda: d.clients() == before, 5),
                            "the show did not end at a key")

    def test_a_display_that_cannot_be_opened_is_the_commands_status(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET")}
        env["DISPLAY"] = ":9999"
        done = subprocess.run([ZARVO, "-f"], env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=30)
        self.assertEqual(done.returncode, 1)
        self.assertTrue(done.stderr.decode().startswith("zarvo: cannot open display: "),
                        done.stderr)


if __name__ == "__main__":
    harness.main()
