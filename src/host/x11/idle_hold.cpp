/*
 * Holds idling off from construction to destruction by two independent means, either of which may
 * be absent, while repeated Tick calls restart the server's idle time.
 */
#include "host/x11/idle_hold.h"

#include <X11/Xlib.h>

#include <X11/extensions/scrnsaver.h>

#include <string>

#include "host/desktop/session_bus.h"
#include "host/desktop/session_idle_inhibit.h"

namespace zarvo {

IdleHold::IdleHold(Display* display) : display_(display) {
    int event = 0, error = 0, major = 0, minor = 0;
    // Suspending came with the extension's version 1.1.
    if (XScreenSaverQueryExtension(display_, &event, &error) &&
        XScreenSaverQueryVersion(display_, &major, &minor) && major * 100 + minor >= 101) {
        XScreenSaverSuspend(display_, True);
        suspended_ = true;
    }
    const std::string bus = RunningSessionBusAddress();
    if (!bus.empty()) {
        session_ = std::make_unique<SessionIdleInhibit>(bus, IdleInhibitor::ScreenSaver);
    }
}

IdleHold::~IdleHold() {
    session_.reset();
    if (suspended_) {
        // Only a suspension made here is undone. Xlib queues requests, so the flush sends it now.
        XScreenSaverSuspend(display_, False);
        XFlush(display_);
    }
}

void IdleHold::Tick(double now) {
    // After a reset at 100, a call at 129 returns here and one at 130 resets.
    if (reset_ && now - last_ < kResetInterval) return;
    reset_ = true;
    last_ = now;
    XResetScreenSaver(display_);
    XFlush(display_);
}

}  // namespace zarvo
