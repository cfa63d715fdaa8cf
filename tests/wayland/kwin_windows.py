"""kwin's windows into its log: a script of the test's own loaded into kwin
(org.kde.kwin.Scripting, on the session bus), which prints one line

    zarvo-windows TAG [{"pid": ..., "x": ..., "y": ..., "width": ..., "height": ...,
                        "fullScreen": ...}, ...]

among kwin's own output (with QT_LOGGING_RULES letting kwin_scripting's
debug lines through), then unloaded. kwin 5.27's scripts see no window's
output, only its place in kwin's space. Run as kwin's user.

    kwin_windows.py TAG
"""

import os
import sys

import dbus

SCRIPT = """
var found = [];
var windows = workspace.clientList();
for (var i = 0; i < windows.length; i++) {
    var w = windows[i];
    found.push({pid: w.pid, x: w.x, y: w.y, width: w.width, height: w.height,
                fullScreen: w.fullScreen});
}
print("zarvo-windows %s " + JSON.stringify(found));
"""


def main():
    tag = sys.argv[1]
    bus = dbus.SessionBus()
    scripting = dbus.Interface(bus.get_object("org.kde.KWin", "/Scripting"),
                               "org.kde.kwin.Scripting")
    path = os.path.join(os.environ["HOME"], "windows-%s.js" % tag)
    with open(path, "w") as script:
        script.write(SCRIPT % tag)
    # Two methods of that name: the one that names the script as well.
    number = scripting.loadScript(path, "zarvo-windows-%s" % tag, signature="ss")
    dbus.Interface(bus.get_object("org.kde.KWin", "/%d" % number), "org.kde.kwin.Script").run()


if __name__ == "__main__":
    main()
