// How the program was asked to run: as the show on a window of its own, or as a
// screen-saver module drawing into a window that the screen saver owns.
#pragma once

#include <string>

#include "host/geometry.h"
#include "host/host.h"
#include "host/run_modes.h"

namespace zarvo {

// The largest X window id: the protocol keeps the top three bits of an id zero.
inline constexpr unsigned long MaxWindowId = 0x1FFFFFFFul;

struct Invocation {
    RunMode mode = RunMode::Standalone;
    unsigned long windowId = 0;    // set only for GivenWindow, never 0 there
    std::string display;           // -display NAME: the display to use instead of $DISPLAY
    bool x11 = false;              // -x11: the standalone show on X even where Wayland runs
    Geometry geometry;             // for OrdinaryWindow: -geometry's, else 800 x 600
    bool framesPerSecond = false;  // -fps, unless a later -no-fps took it back
    SoundChoice sound;             // --sound FILE or --no-sound; no Places
    std::string error;  // one line, no newline: print it on stderr and exit with status 2
    std::string text;   // --help or --version: print it on stdout and exit with status 0

    bool Failed() const { return !error.empty(); }
    bool Informs() const { return !text.empty(); }
};

// Reads argv[1..argc) and the value of $XSCREENSAVER_WINDOW (null when unset),
// the way screen-saver daemons start their display modes. Every option takes
// one dash or two (-root, --root):
//   -window-id ID         draw into window ID (0x-prefixed hex, or decimal);
//   -root                 the root window, or $XSCREENSAVER_WINDOW when it is set,
//                         since that window stands in for the root (virtual root);
//   -window               an ordinary window, -geometry WxH+X+Y its size and place;
//   -daemonize, -f        the show for an idle tool (swayidle): top-most on every
//                         output, detached once it is seen, holding no idle off;
//   $XSCREENSAVER_WINDOW  as -window-id, when no option above is given;
//   -display NAME         the X display; -fps, -no-fps the frame rate shown or not;
//   -x11                  the standalone show on X ($DISPLAY) even where a Wayland
//                         compositor runs; the display modes are X's anyway;
//   -sound FILE, -no-sound  the one sound file to play, or none (the last counts);
//   -mono, -install, -noinstall, -visual NAME, -pair, -sync: taken and ignored,
//                         as every display mode takes them.
// -daemonize goes with none of -root, -window-id and -window. An explicit
// -window-id wins over all the others, so "-root -window-id ID" (a
// settings dialog's preview) draws into ID. The last of each value given counts.
// Any other argument (-delay among them), or a missing or malformed value, fails
// with one line of text. -help (-h) and -version ask only for text and are
// answered where they stand: an unknown argument before them still fails,
// nothing after them is read.
Invocation ReadCommandLine(int argc, const char* const* argv, const char* screensaverWindow);

}  // namespace zarvo
