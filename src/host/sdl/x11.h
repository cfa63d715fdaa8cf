// What is asked of the X server directly, and every X error handler of the
// program. SDL gives no pixel format for 8-bit displays, does not read the
// desktop's resolution, and would let an X error about a window it was given
// end the process: those questions go to X itself.
#pragma once

#include <stdexcept>
#include <string>

namespace zarvo {

// The window a module was given cannot be drawn into (there is no such
// window, say): one line for stderr, and exit status 2.
class WindowUnusable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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

// How long a start waits for the X server's answer.
inline constexpr int DisplayAnswerSeconds = 5;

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

private:
    void* display_;
};

// A window's facts on a connection (an Xlib Display), a bad id being an
// answer rather than the end of the process.
WindowFacts ReadWindow(void* display, unsigned long id);

// While it lives, X errors on that connection (an Xlib Display) are noted
// instead of ending the process: for questions about windows that may be gone
// by the time they are asked. Requests before it are synced first.
class XErrorsNoted {
public:
    explicit XErrorsNoted(void* display);
    ~XErrorsNoted();
    XErrorsNoted(const XErrorsNoted&) = delete;
    XErrorsNoted& operator=(const XErrorsNoted&) = delete;

    // An error came since it was made, or since Reset; ask after a reply.
    bool Any() const;
    void Reset();

private:
    void* display_;
    void* earlier_;  // the handler to put back
};

// Sets the handler for the X errors that are expected; before SDL starts, so
// that SDL hands errors on to it and puts it back, not Xlib's, when it closes
// its connections. Every other error goes on to Xlib's handler, which reports
// it and exits.
void ExpectXErrors();
// A module's window: errors about it are noted, not fatal, since its owner
// may destroy it while the show still draws in it.
void WatchWindow(unsigned long id);
bool WatchedWindowGone();
void NoteWatchedWindowGone();

// "0x..." as windows are named in messages.
std::string WindowName(unsigned long id);

}  // namespace zarvo
