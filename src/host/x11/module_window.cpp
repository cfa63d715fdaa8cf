#include "host/x11/module_window.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <string>

#include "host/start_errors.h"
#include "host/x11/x11.h"

namespace zarvo {

ModuleWindow::ModuleWindow(Display* display, unsigned long id) : xDisplay_(display), id_(id) {
    // From here on the window may go at any moment: what is asked of it then fails quietly.
    watched_ = std::make_unique<WatchedWindow>(display, id);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, id, &attributes) == 0) {
        throw WindowGone("window " + WindowName(id) + " went away");
    }
    // Changes of size, exposures and the window's end are all the show
    // needs; button presses could not be had anyway (only one client may
    // select them: the owner).
    XSelectInput(display, id, attributes.your_event_mask | StructureNotifyMask | ExposureMask);
    // Read once the events are selected, so that any later change of size is heard of.
    const Status read = XGetWindowAttributes(display, id, &attributes);
    XSync(display, False);
    if (read == 0 || watched_->Gone()) throw WindowGone("window " + WindowName(id) + " went away");
    depth_ = attributes.depth;
    Resize(attributes.width, attributes.height);
}

ModuleWindow::~ModuleWindow() {
    // The owner's window keeps only the owner's own events.
    if (!watched_->Gone()) XSelectInput(xDisplay_, id_, NoEventMask);
    watched_.reset();
}

bool ModuleWindow::FollowSize() {
    // Asked of the server rather than taken from the event: of several
    // changes queued, only the last counts.
    const WindowFacts facts = ReadWindow(xDisplay_, id_);
    if (!facts.Exists) {
        watched_->NoteGone();
        return false;
    }
    if (facts.Width == width_ && facts.Height == height_) return false;
    Resize(facts.Width, facts.Height);
    return true;
}

void ModuleWindow::Resize(int width, int height) {
    width_ = width;
    height_ = height;
    bounds_ = {0, 0, std::min(width, LargestWidth), std::min(height, LargestHeight)};
}

bool ModuleWindow::IsItsEnd(const XEvent& event) const {
    if (event.type != DestroyNotify || event.xdestroywindow.window != id_) return false;
    watched_->NoteGone();
    return true;
}

bool ModuleWindow::Gone() const { return watched_->Gone(); }

}  // namespace zarvo
