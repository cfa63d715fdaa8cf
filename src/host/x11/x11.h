// What is asked of the X server directly, and every X error handler of the
// program. SDL gives no pixel format for 8-bit displays, does not read the
// desktop's resolution, and would let an X error about a window it was given
// end the process: those questions go to X itself.
#pragma once

#include <string>

#include "host/host.h"
#include "host/raster.h"

struct _XDisplay;

namespace zarvo {

struct DisplayFacts {
    int Depth = 24;  // bits per pixel of the default visual
    unsigned long DefaultVisual = 0;
    unsigned long Root = 0;
    std::string Name;  // as the connection was opened ($DISPLAY)
};

struct WindowFacts {
    bool Exists = false;
    bool CanDraw = false;  // not input-only: it can be drawn in
    int Depth = 0;
    int Width = 0, Height = 0;
};

// A connection of the program's own: the first look at the server, before
// SDL starts, and then held for as long as the host lives. A server resets
// when its last client leaves (the default): with this one held, it never
// sees that between this connection and SDL's, nor while SDL's video starts
// again at a new screen size, so it neither refuses SDL's connection while it
// resets nor forgets a size set with xrandr.
class KeptConnection {
public:
    // Throws HostUnavailable, with one line of printable text, when no X
    // server answers, or not within DisplayAnswerSeconds (one that takes the
    // connection and says nothing). What Xlib would print by itself on the
    // way (a server's refusal, say) is kept off stderr.
    KeptConnection();
    ~KeptConnection();
    KeptConnection(const KeptConnection&) = delete;
    KeptConnection& operator=(const KeptConnection&) = delete;

    DisplayFacts Facts() const;
    WindowFacts Window(unsigned long id) const;
    // The monitor RandR names the primary, in screen pixels; empty where it
    // names none or the server has no RandR 1.5.
    Rect PrimaryMonitor() const;

private:
    _XDisplay* display_;
};

// A window's facts on a connection, a bad id being an answer rather than
// the end of the process.
WindowFacts ReadWindow(_XDisplay* display, unsigned long id);

// While it lives, X errors on that connection are noted instead of ending
// the process: for questions about windows that may be gone by the time they
// are asked. Requests before it are synced first. They nest: an error noted
// by an inner one is noted by every one around it.
class XErrorsNoted {
public:
    explicit XErrorsNoted(_XDisplay* display);
    ~XErrorsNoted();
    XErrorsNoted(const XErrorsNoted&) = delete;
    XErrorsNoted& operator=(const XErrorsNoted&) = delete;

    // An error came since it was made, or since Reset; ask after a reply.
    bool Any() const { return noted_; }
    void Reset() { noted_ = false; }

private:
    _XDisplay* display_;
    bool noted_ = false;
};

// A window that its owner may destroy while the show still draws in it (a
// display mode's): errors about it, and about what was made on it, are
// noted on its connection rather than fatal, for as long as this lives.
class WatchedWindow {
public:
    WatchedWindow(_XDisplay* display, unsigned long id);
    ~WatchedWindow();
    WatchedWindow(const WatchedWindow&) = delete;
    WatchedWindow& operator=(const WatchedWindow&) = delete;

    bool Gone() const;
    void NoteGone();

private:
    _XDisplay* display_;
};

// While it lives, errors about a window or a drawable are passed over on
// every connection: for SDL's first look at a module's window, asked on
// SDL's own connection, which is not known (nor watched) until SDL has made
// its window of it. What that look missed is asked again once it is watched.
class WindowErrorsPassedOver {
public:
    WindowErrorsPassedOver();
    // Puts back the handler of ExpectXErrors.
    ~WindowErrorsPassedOver();
    WindowErrorsPassedOver(const WindowErrorsPassedOver&) = delete;
    WindowErrorsPassedOver& operator=(const WindowErrorsPassedOver&) = delete;
};

// Sets the one handler of the X errors of every connection, before SDL
// starts, so that SDL hands errors on to it and puts it back, not Xlib's,
// when it closes its connections. What it expects it passes over or notes on
// the connection's record (XErrorsNoted, WatchedWindow); every other error
// goes on to Xlib's own handler, which reports it and exits.
void ExpectXErrors();

// "0x..." as windows are named in messages.
std::string WindowName(unsigned long id);

}  // namespace zarvo
