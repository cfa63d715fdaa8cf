/*
 * Tells a running XScreenSaver, by a client message, that the user is active. Tick is meant to be
 * called often and lets one attempt through per interval; that attempt reads the status on the
 * root window, then searches the root's children for the daemon's window, and sends only if both
 * succeed. Each of those reads waits for the server's reply, so the interval also limits the round
 * trips.
 */
#include "host/x11/xscreensaver_nudge.h"

#include <X11/Xatom.h>

#include "host/x11/x11.h"

namespace zarvo {

XScreenSaverNudge::XScreenSaverNudge(Display* display)
    : display_(display),
      screensaver_(XInternAtom(display, "SCREENSAVER", False)),
      version_(XInternAtom(display, "_SCREENSAVER_VERSION", False)),
      status_(XInternAtom(display, "_SCREENSAVER_STATUS", False)),
      deactivate_(XInternAtom(display, "DEACTIVATE", False)) {}

void XScreenSaverNudge::Tick(double now) {
    // Without told_, a clock reading 5 at the first call would count as 5 seconds after last_ and
    // hold the first message back.
    if (told_ && now - last_ < kInterval) return;
    told_ = true;
    last_ = now;
    if (!Clear()) return;
    const Window daemon = Daemon();
    if (daemon == 0) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display_;
    event.xclient.window = daemon;
    event.xclient.message_type = screensaver_;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(deactivate_);
    XSendEvent(display_, daemon, False, 0, &event);
    XFlush(display_);
}

bool XScreenSaverNudge::Clear() {
    // XScreenSaver keeps its state on the root window: 0 in the clear, else
    // the atom BLANK or LOCK, then the time and the display modes running.
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int got = XGetWindowProperty(display_, DefaultRootWindow(display_), status_, 0, 1, False,
                                       XA_INTEGER, &type, &format, &count, &after, &data);
    bool clear = false;
    // Where the property is missing, type stays None and the answer is false, the same as for a
    // blanked screen.
    if (got == Success && data != nullptr && type == XA_INTEGER && format == 32 && count == 1) {
        // Xlib hands over format 32 items as C longs, even where a long has 64 bits.
        clear = reinterpret_cast<const long*>(data)[0] == 0;
    }
    if (data != nullptr) XFree(data);
    return clear;
}

Window XScreenSaverNudge::Daemon() {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) {
        return 0;
    }
    Window found = 0;
    {
        // A child can be destroyed while it is looked at: its request then fails.
        XErrorsNoted errors(display_);
        for (unsigned int i = 0; i < count && found == 0; ++i) {
            errors.Reset();
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            // A length of 0 asks for no contents: the type alone tells whether the window has the
            // property.
            const int got = XGetWindowProperty(display_, children[i], version_, 0, 0, False,
                                               XA_STRING, &type, &format, &items, &after, &data);
            if (data != nullptr) XFree(data);
            if (got == Success && !errors.Any() && type != None) found = children[i];
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

}  // namespace zarvo
