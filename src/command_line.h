// How the program was asked to run: as the show on a window of its own, or as a
// screen-saver module drawing into a window that the screen saver owns.
#pragma once

#include <string>

namespace zarvo {

enum class RunMode {
    Standalone,   // no arguments and no $XSCREENSAVER_WINDOW: the show as it always runs
    GivenWindow,  // draw into the existing X window windowId
    RootWindow,   // draw into the screen's root window
};

// The largest X window id: the protocol keeps the top three bits of an id zero.
inline constexpr unsigned long MaxWindowId = 0x1FFFFFFFul;

struct Invocation {
    RunMode mode = RunMode::Standalone;
    unsigned long windowId = 0;  // set only for GivenWindow, never 0 there
    bool x11 = false;            // --x11: the standalone show on X even where Wayland runs
    std::string error;           // one line, no newline: print it on stderr and exit with status 2
    std::string text;            // --help or --version: print it on stdout and exit with status 0

    bool Failed() const { return !error.empty(); }
    bool Informs() const { return !text.empty(); }
};

// Reads argv[1..argc) and the value of $XSCREENSAVER_WINDOW (null when unset),
// the way screen-saver daemons start their display modes:
//   -window-id ID / --window-id ID  draw into window ID (0x-prefixed hex, or decimal);
//   $XSCREENSAVER_WINDOW            the same, when no -window-id is given;
//   -root / --root                  the root window, or $XSCREENSAVER_WINDOW when it is set,
//                                   since that window stands in for the root (virtual root).
// An explicit -window-id wins over both, so "-root -window-id ID" (a settings
// dialog's preview) draws into ID. The last -window-id given counts. Any other
// argument, or a missing, malformed, zero or too large id, fails with one line of text.
//   -x11 / --x11                    the standalone show on X ($DISPLAY) even where a Wayland
//                                   compositor runs; the display modes are X's anyway.
// --help (-h) and --version ask only for text and are answered where they stand:
// an unknown argument before them still fails, nothing after them is read.
Invocation ReadCommandLine(int argc, const char* const* argv, const char* screensaverWindow);

}  // namespace zarvo
