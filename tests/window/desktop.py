"""An Xvfb as a desktop's X server is: one client of its own stays connected
from the start to the end (as a desktop's window manager and panels do), so a
server that resets when its last client leaves does not reset while the test
runs, and what a test sets on it (resources, by xrdb) stays set.

    with desktop.Desktop(800, 600, reset=True, tcp=True) as d:   # a harness.Display
        ...
"""

import os
import select
import subprocess
import unittest

import harness


class Desktop(harness.Display):
    """An Xvfb of width x height x 24 that resets when its last client leaves
    if reset, and also listens on TCP (localhost:N reaches it as :N does) if tcp."""

    def __init__(self, width=800, height=600, reset=False, tcp=False):
        super().__init__(width, height)
        self.reset, self.tcp = reset, tcp
        self._client = None

    def __enter__(self):
        self.start_server(["Xvfb", "-screen", "0", "%dx%dx24" % (self.width, self.height)] +
                          (["-listen", "tcp"] if self.tcp else ["-nolisten", "tcp"]) +
                          ([] if self.reset else ["-noreset"]))
        try:
            self._connect_client()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _connect_client(self):
        # xprop prints once it is connected, then waits on the property for ever.
        try:
            self._client = subprocess.Popen(["xprop", "-root", "-spy", "ZARVO_TEST_CLIENT"],
                                            env=self.env(), stdin=subprocess.DEVNULL,
                                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        except FileNotFoundError:
            raise unittest.SkipTest("xprop is not installed") from None
        ready, _, _ = select.select([self._client.stdout], [], [], 30)
        if not ready or not os.read(self._client.stdout.fileno(), 256):
            raise RuntimeError("xprop did not connect to the server")

    def __exit__(self, *exc):
        if self._client is not None:
            self._client.kill()
            self._client.wait()
            self._client.stdout.close()
            self._client = None
        return super().__exit__(*exc)

    def reaches(self, display):
        """Whether an X client gets through to this server under that name."""
        done = subprocess.run(["xdpyinfo"], env=self.env({"DISPLAY": display}),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        return done.returncode == 0
