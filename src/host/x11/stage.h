// Where and how the show runs on an X display, chosen once at the start:
// the standalone show, on a window of its own over the primary monitor with
// every other monitor covered; the show in an ordinary window of its own, for
// trying it out; or a display mode, in a window a screen saver owns (or the
// root window). The host passes its calls on to the stage and branches on
// none of them.
#pragma once

#include <memory>

#include "host/desktop/desktop_host.h"
#include "host/raster.h"
#include "host/x11/input.h"

struct _XDisplay;
union _XEvent;

namespace zarvo {

class XVideo;

// The window presents go to. The lock, sound and signal rules are the run
// mode's (host/run_modes.h).
struct XTarget {
    _XDisplay* Display = nullptr;  // the windows' connection; null until the window is there
    unsigned long Window = 0;
    int Depth = 24;
};

class XStage {
public:
    virtual ~XStage() = default;

    // What is drawn, in screen pixels; a display mode's at (0, 0).
    virtual Rect Bounds() const = 0;
    // Bits per pixel of the window the show is drawn in.
    virtual int Depth() const = 0;
    // The show's window, made where it is not there yet.
    virtual void OpenWindow() = 0;
    virtual XTarget Target() const = 0;
    // Once loading is done.
    virtual void Show() = 0;

    // The pointer over the show's windows, and its place in screen pixels
    // from the top-left of what is drawn; true when done.
    virtual void ShowPointer(bool shown) = 0;
    virtual bool MovePointer(int x, int y) = 0;
    virtual bool StayOnTop() = 0;

    // X's events as the show's.
    virtual ShowInput Translate(const _XEvent& event) = 0;
    // What the stage knows of after a read without an event for it (a
    // display mode's window found gone through an X error).
    virtual ShowInput AfterRead() { return {}; }
    // A change of size was reported: true when what is drawn has another
    // size now (Bounds gives it), and the show is to start again at it.
    virtual bool FollowSize() { return false; }
    // The screen changed size: the windows go first, and are made anew at
    // the monitors' sizes then read.
    virtual void CloseWindow() {}
    virtual void Reread(const XVideo& video) { (void)video; }
    // The monitor whose refresh paces the show.
    virtual int PacingMonitor() const { return 0; }

    // A new show: what the last one kept is forgotten.
    virtual void Reset() {}
    virtual void AtPump(double now) { (void)now; }
    virtual bool HoldsKeys() const { return false; }
    virtual void CheckHeldKeys() {}
};

}  // namespace zarvo
