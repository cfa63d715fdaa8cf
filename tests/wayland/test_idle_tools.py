"""The screen saver an idle tool starts (-daemonize, -f), with the real
swayidle 1.8 and swaylock 1.7.2 on sway 1.7 (two outputs, short timeouts):
the show comes at the first timeout on every output, above a full-screen
window on one and a panel on the other; the command returns 0 once it is up,
so swayidle, which waits for its commands with -w, goes on; it holds nothing
off, so the lock comes at the second timeout while the show runs, and the
show ends as the locker takes the keyboard: the outputs show the locker. With
no lock configured, a key ends it."""

import os
import re
import signal
import subprocess
import unittest

import compositors
import layer_client
import shows

ZARVO = compositors.harness.binary()
GREEN = (0, 255, 0)  # the locker's colour
# A process or thread made, as strace -f shows it: the call, or its resumption, and the new id.
FORKED = re.compile(r"(?:\b(?:clone3?|v?fork)\(|<\.\.\. (?:clone3?|v?fork) resumed>).*= (\d+)$")
BLUE = (0, 0, 255)  # the panel's


class WithSwayidle(unittest.TestCase):
    FIRST, SECOND = 1, 4  # seconds of idling before the show, and before the lock

    def setUp(self):
        compositors.require("swayidle", "swaylock", "weston-flower")
        self.titles = {"HEADLESS-1": shows.x_title(ZARVO, 800, 600),
                       "HEADLESS-2": shows.x_title(ZARVO, 640, 480)}

    def desktop(self, c, stack):
        """A full-screen window on HEADLESS-2 and a panel on HEADLESS-1."""
        window = c.start(["weston-flower"])
        self.assertTrue(compositors.harness.wait_until(
            lambda: [v for v in c.views() if v.get("pid") == window.pid], 10))
        c.swaymsg("[pid=%d]" % window.pid, "move", "container", "to", "output", "HEADLESS-2")
        c.swaymsg("[pid=%d]" % window.pid, "fullscreen", "enable")
        panel = compositors.UserLayer(c, "top", BLUE, 0, 40, layer_client.TOP | layer_client.LEFT |
                          layer_client.RIGHT, 40, "HEADLESS-1")
        stack.append(panel)

    def swayidle(self, c, wait, commands):
        argv = ["swayidle"] + (["-w"] if wait else [])
        for seconds, command in commands:
            argv += ["timeout", str(seconds), command]
        return c.start(argv)

    def assert_show_on_every_output(self, c):
        for output, title in self.titles.items():
            shot = c.wait_for_screen(lambda s: shows.differences(s, title)[0] == 0, 10,
                                     0.05, output=output)
            self.assertIsNotNone(shot, "no title card as X's on %s" % output)

    def test_the_show_then_the_lock_over_it_with_and_without_waiting(self):
        for wait in (True, False):
            with self.subTest(wait=wait), compositors.Sway([(800, 600), (640, 480)]) as c:
                stack = []
                try:
                    self.desktop(c, stack)
                    status = os.path.join(c.home, "status")
                    idle = self.swayidle(c, wait, [
                        (self.FIRST, "%s -f; echo $? > %s" % (ZARVO, status)),
                        (self.SECOND, "swaylock -f -c 00ff00")])
                    self.assert_show_on_every_output(c)
                    self.assertTrue(compositors.harness.wait_until(
                        lambda: os.path.exists(status), 10), "the command did not return")
                    with open(status) as f:
                        self.assertEqual(f.read().strip(), "0")
                    # The locker on every output, and nothing of the show left.
                    for output in self.titles:
                        self.assertIsNotNone(
                            c.wait_for_screen(lambda s: shows.one_colour(s, GREEN), 10, output=output),
                            "the locker is not seen on %s" % output)
                    self.assertTrue(compositors.harness.wait_until(
                        lambda: not c.running(ZARVO), 5), "the show stayed under the lock")
                    self.assertIsNone(idle.poll(), c.output(idle))
                finally:
                    for client in stack:
                        client.close()

    def test_the_command_returns_once_the_show_is_on_every_output(self):
        # Every connection made slow (strace holds each connect() 1.5 s): the
        # command that detaches ends only after the shows' own connections,
        # each made past the start's, have been made and their surfaces put up.
        compositors.require("strace")
        delay = 1.5
        with compositors.Sway([(800, 600), (640, 480)]) as c:
            trace = os.path.join(c.home, "trace")
            c.start(["strace", "-f", "-ttt", "-o", trace,
                     "-e", "trace=exit_group,connect,clone,clone3,fork,vfork",
                     "-e", "inject=connect:delay_exit=%d" % (delay * 1e6), ZARVO, "-f"],
                    {"DISPLAY": None})

            def events():
                with open(trace) as f:
                    lines = [line.split() for line in f]
                # The command is the process the others are forked from: the one no
                # fork made (not the lowest id: ids wrap round on a busy machine).
                forked = {m.group(1) for m in map(FORKED.search, map(" ".join, lines)) if m}
                started = [w[0] for w in lines if w and w[0] not in forked]
                command = started[0] if started else None
                ended = [float(w[1]) for w in lines if w[0] == command and "exit_group" in w[2]]
                shows_connected = [float(w[1]) + delay for w in lines
                                   if w[0] != command and w[2].startswith("connect(")
                                   and "wayland-" in " ".join(w)]
                return ended, shows_connected

            self.assertTrue(compositors.harness.wait_until(
                lambda: events()[0] and len(events()[1]) >= 2, 30), "no show for each output")
            ended, connected = events()
            self.assertGreater(ended[0], max(connected), "the command ended before the shows")
            c.key("space")
            self.assertTrue(compositors.harness.wait_until(lambda: not c.running(ZARVO), 5))

    def test_with_no_lock_a_key_ends_it(self):
        with compositors.Sway([(800, 600), (640, 480)]) as c:
            status = os.path.join(c.home, "status")
            idle = self.swayidle(c, True, [(self.FIRST, "%s -f; echo $? > %s" % (ZARVO, status))])
            self.assert_show_on_every_output(c)
            self.assertTrue(compositors.harness.wait_until(lambda: os.path.exists(status), 10))
            shows_running = c.running(ZARVO)
            self.assertTrue(shows_running)
            c.key("space")
            self.assertTrue(compositors.harness.wait_until(lambda: not c.running(ZARVO), 5),
                            "a key left %s running" % c.running(ZARVO))
            for output in self.titles:
                self.assertTrue(shows.bare(c.screenshot(output)), "the show stayed on " + output)
            with open(status) as f:
                self.assertEqual(f.read().strip(), "0")
            os.kill(idle.pid, signal.SIGTERM)
            idle.wait(5)


if __name__ == "__main__":
    compositors.harness.main()
