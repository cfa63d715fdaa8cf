// Keeps XScreenSaver from blanking over the full-screen show. XScreenSaver 6
// watches input itself and ignores the X server's idle time, which the show
// resets; other programs' requests to keep it away reach it only through its
// systemd helper, over a session bus. Its documentation asks programs that
// fill the screen to run `xscreensaver-command -deactivate` every so often,
// which restarts its countdown; this sends XScreenSaver the same message
// that command sends, with no program started for it.
#pragma once

#include <X11/Xlib.h>

namespace zarvo {

class XScreenSaverNudge {
public:
    explicit XScreenSaverNudge(Display* display);

    // Tells XScreenSaver the user is active, the first time and then once
    // kInterval has passed; nothing when XScreenSaver is not running, or has
    // already blanked or locked the screen (there it would ask for the
    // password). now: monotonic seconds.
    void Tick(double now);

    // Well within the shortest time to blank its settings offer, a minute.
    static constexpr double kInterval = 30;

private:
    Window Daemon();  // XScreenSaver's own window, 0 when there is none
    bool Clear();     // true when XScreenSaver is running and has not blanked

    Display* display_;
    double last_ = 0;
    bool told_ = false;
    Atom screensaver_, version_, status_, deactivate_;
};

}  // namespace zarvo
