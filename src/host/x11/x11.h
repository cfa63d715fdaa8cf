// The program's first connection to the X server, and every X error handler
// of the program: errors about a window a screen saver may destroy at any
// moment are that window's end, not the process's.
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

// A connection of the program's own: the first look at the server, bounded
// in time, before the windows' connection (XVideo) is opened, and then held
// for as long as the host lives. A server resets when its last client
// leaves (the default): with this one held, it never sees that between this
// connection and the windows', so it neither refuses the windows'
// connection while it resets nor forgets a size set with xrandr.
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

// Sets the one handler of the X errors of every connection. What it expects
// it passes over or notes on the connection's record (XErrorsNoted,
// WatchedWindow); every other error goes on to Xlib's own handler, which
// reports it and exits.
void ExpectXErrors();

// "0x..." as windows are named in messages.
std::string WindowName(unsigned long id);

}  // namespace zarvo
