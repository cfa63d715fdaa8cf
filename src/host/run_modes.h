// The ways the program runs, declared once for both hosts: for each mode,
// where it draws on X and on Wayland, the rules it keeps, and how signals
// end it.
//
//   mode        X stage        Wayland        outputs  copies  sound       input  idle     signals
//   Standalone  full screen    top-most       one+     one     each        ends   held     show
//   Daemonized  full screen    top-most       every    one     once        ends   not      show
//   Window      ordinary       (X only)       -        many    each        ends   not      show
//   GivenWindow given window   (X only)       -        many    once        no     not      display
//   mode RootWindow  root window    background     every    many    once        no     not display
//   mode
//
// Top-most: the overlay layer where the compositor offers layer-shell, else
// an xdg toplevel set full screen. "one+": the show on one output, the others
// covered black; "every": a show of its own on every output (on Wayland; X's
// full-screen stage is one show with the other monitors covered). Sound
// "once": of the copies on one display, the one that comes first plays it.
// Idle "held": the desktop is kept from blanking, locking and powering its
// screens off while the show is seen, as a video player does; the others
// hold nothing off, so the idle tool's later timeouts come as configured.
// Daemonized, the show started by an idle tool, also detaches once it is on
// the screen and ends when a locker takes the keyboard from it.
#pragma once

#include <cstddef>
#include <optional>

#include "host/signals.h"

namespace zarvo {

enum class RunMode {
    Standalone,      // no arguments and no $XSCREENSAVER_WINDOW: the show as it always runs
    Daemonized,      // -daemonize (-f): the screen saver an idle tool starts
    GivenWindow,     // draw into the existing X window windowId
    RootWindow,      // draw into the screen's root window; on Wayland, the background
    OrdinaryWindow,  // -window: an ordinary window of its own, for trying the show out
};

// How the standalone show and a display mode differ where every
// realisation has them.
struct DesktopRules {
    // One show per user and display: a second start ends at once.
    bool SingleCopy = true;
    // Of the copies on one display (a screen saver runs one a monitor), the
    // one that comes first plays the sound.
    bool SoundOncePerDisplay = false;
    // SIGINT and SIGTERM run the close sequence (a display mode dies of them).
    bool ClosedBySignals = true;
};

enum class XPlace { FullScreen, Ordinary, GivenWindow, RootWindow };
enum class WaylandPlace { None, TopMost, Background };

struct RunModeRow {
    RunMode Mode;
    const char* Name;
    XPlace X;
    WaylandPlace Wayland;  // None: X's alone, wherever the session is
    bool EveryOutput;      // a show of its own on each output
    DesktopRules Rules;
    bool InputEnds;              // a key or a click ends it
    bool HoldsIdleOff;           // nothing blanks, locks or powers off over it
    bool Detaches;               // the command returns once the show is on the screen
    bool EndsWhenKeyboardTaken;  // a locker taking the keyboard from it ends it
    SignalMode Signals;
};

extern const RunModeRow kRunModes[];
extern const std::size_t kRunModeRows;

const RunModeRow& RowOf(RunMode mode);

// Whether the mode goes on the session's Wayland compositor: where it has a
// Wayland place, one is named ($WAYLAND_DISPLAY or $WAYLAND_SOCKET) and
// --x11 does not ask for X.
bool OnWayland(const RunModeRow& row, bool waylandNamed, bool x11Asked);

// The role of the surfaces a Wayland place gets on a compositor: top-most is
// the overlay layer where layer-shell is offered, else a full-screen xdg
// toplevel; the background needs layer-shell (none where it is not offered).
enum class SurfaceRole { FullScreen, Overlay, Background };
std::optional<SurfaceRole> RoleOn(WaylandPlace place, bool layerShellOffered);

}  // namespace zarvo
