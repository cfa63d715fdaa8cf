"""X servers with more than one monitor, for the real-window tests.

    with multihead.Monitors(2, primary=1) as d:   # Xorg, dummy driver, 800x600 each
        d.monitors                                # [(x, y, width, height), ...] left to right
    with multihead.SeparateScreens() as d:        # Xvfb with two X screens, :N.0 and :N.1

Xvfb gives each X screen one RandR output, and with +xinerama it reports only
the first screen's to RandR, so SDL sees one display there. Xorg's dummy
driver has sixteen RandR outputs on one screen, as a desktop with several
monitors has, and SDL sees each one that is switched on. Monitors skips its
tests where Xorg or that driver is not installed (scripts/setup.sh --tests
installs both) and for users other than root, for whom Xorg does not start.
Both are harness.Display in all else.
"""

import os
import shutil
import tempfile
import unittest

import harness

_DUMMY_DRIVER = "/usr/lib/xorg/modules/drivers/dummy_drv.so"

_CONFIG = """\
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "card"
  Driver "dummy"
  VideoRam 131072
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "{w}x{h}" 40.0 {w} {w1} {w2} {w3} {h} {h1} {h2} {h3}
EndSection
Section "Screen"
  Identifier "screen"
  Device "card"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual {total} {h}
    Modes "{w}x{h}"
  EndSubSection
EndSection
"""


class Monitors(harness.Display):
    """An Xorg server on the dummy driver with count monitors of width x height
    side by side, left to right; the one numbered primary is the primary."""

    def __init__(self, count=2, width=800, height=600, primary=0):
        # Reset, the server would forget the monitors set up here.
        super().__init__(width * count, height, 24, reset=False)
        self.monitors = [(i * width, 0, width, height) for i in range(count)]
        self._monitor_size = (width, height)
        self._primary = primary

    def __enter__(self):
        if shutil.which("Xorg") is None or not os.path.exists(_DUMMY_DRIVER):
            raise unittest.SkipTest("Xorg with the dummy video driver is not installed")
        if os.geteuid() != 0:
            raise unittest.SkipTest("Xorg starts only for root or the console's user")
        w, h = self._monitor_size
        config = os.path.join(tempfile.mkdtemp(prefix="zarvo-xorg-"), "xorg.conf")
        self._config_dir = os.path.dirname(config)
        with open(config, "w") as f:
            f.write(_CONFIG.format(w=w, h=h, w1=w + 40, w2=w + 168, w3=w + 256, h1=h + 1,
                                   h2=h + 5, h3=h + 28, total=self.width))
        # No virtual terminal of its own and no input devices but XTEST's.
        self.start_server(["Xorg", "-config", config, "-noreset", "-nolisten", "tcp", "-sharevts",
                           "-novtswitch", "-keeptty", "-logfile",
                           os.path.join(self._config_dir, "log")])
        try:
            mode = "%dx%d" % (w, h)
            for i, (x, y, _, _) in enumerate(self.monitors):
                output = "DUMMY%d" % i
                if i > 0:
                    self.tool("xrandr", "--addmode", output, mode)
                args = ["xrandr", "--output", output, "--mode", mode, "--pos", "%dx%d" % (x, y)]
                if i == self._primary:
                    args.append("--primary")
                self.tool(*args)
            listed = self.tool("xrandr", "--listmonitors").splitlines()[0]
            if listed.split() != ["Monitors:", str(len(self.monitors))]:
                raise RuntimeError("xrandr lists %r" % listed)
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        super().__exit__(*exc)
        if getattr(self, "_config_dir", None):
            shutil.rmtree(self._config_dir, ignore_errors=True)
        return False


class SeparateScreens(harness.Display):
    """An Xvfb server with two X screens of width x height (:N.0 and :N.1):
    an old way to drive two monitors, where a window cannot move from one
    screen to the other. Screenshots are of screen 0."""

    def __enter__(self):
        size = "%dx%dx%d" % (self.width, self.height, self.depth)
        self.start_server(["Xvfb", "-screen", "0", size, "-screen", "1", size, "-nolisten", "tcp"] +
                          self.reset_option())
        return self
