#include "host/x11/show_window.h"

#include <X11/Xlib.h>

#include <algorithm>

#include "host/start_errors.h"
#include "host/x11/top_window.h"

namespace zarvo {

namespace {

constexpr TopWindowStyle kStyle{.FullScreen = true};
constexpr TopWindowStyle kCoverStyle{.FullScreen = true, .Black = true};

}  // namespace

ShowWindow::ShowWindow(Display* display, const Rect& bounds, const std::vector<Rect>& covers)
    : display_(display), bounds_(bounds) {
    window_ = MakeTopWindow(display_, bounds, kStyle);
    if (window_ == 0) throw HostUnavailable("no window");
    try {
        WatchScreenSize();
    } catch (...) {
        XDestroyWindow(display_, window_);
        throw;
    }
    Cover(covers);
}

void ShowWindow::WatchScreenSize() {
    // The root window changes size with the screen.
    root_ = DefaultRootWindow(display_);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, root_, &attributes) == 0) {
        throw HostUnavailable("the screen's root window cannot be read");
    }
    XSelectInput(display_, root_, attributes.your_event_mask | StructureNotifyMask);
    // Read once the events are selected, so that any later change is heard of.
    if (XGetWindowAttributes(display_, root_, &attributes) == 0) {
        throw HostUnavailable("the screen's root window cannot be read");
    }
    rootWidth_ = attributes.width;
    rootHeight_ = attributes.height;
}

bool ShowWindow::IsScreenResize(const XEvent& event) const {
    return event.type == ConfigureNotify && event.xconfigure.window == root_ &&
           (event.xconfigure.width != rootWidth_ || event.xconfigure.height != rootHeight_);
}

ShowWindow::~ShowWindow() {
    for (Window cover : covers_) XDestroyWindow(display_, cover);
    XDestroyWindow(display_, window_);
    // The root's events stop with the show: the next show selects them again.
    XSelectInput(display_, root_, NoEventMask);
    XSync(display_, False);
}

void ShowWindow::Cover(const std::vector<Rect>& areas) {
    for (const Rect& area : areas) {
        // One not made leaves the show still running on its own monitor.
        if (const Window cover = MakeTopWindow(display_, area, kCoverStyle)) {
            covers_.push_back(cover);
        }
    }
}

void ShowWindow::Show() {
    for (Window cover : covers_) MapTopWindow(display_, cover);
    MapTopWindow(display_, window_);
    RaiseTopWindow(display_, window_);
    FocusTopWindow(display_, window_);
}

void ShowWindow::StayOnTop() { KeepOnTop(display_, window_); }

bool ShowWindow::IsCover(Window window) const {
    return std::find(covers_.begin(), covers_.end(), window) != covers_.end();
}

void ShowWindow::ShowPointer(bool shown) {
    ShowPointerOver(display_, window_, shown);
    for (Window cover : covers_) ShowPointerOver(display_, cover, shown);
    Flush();
}

bool ShowWindow::MovePointer(int x, int y) {
    XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, bounds_.Left + x,
                 bounds_.Top + y);
    // The process may end right after this: the server must have the move.
    Flush();
    return true;
}

void ShowWindow::Flush() { XSync(display_, False); }

}  // namespace zarvo
