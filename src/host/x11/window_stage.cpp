#include "host/x11/window_stage.h"

#include <X11/Xlib.h>

#include <algorithm>

#include "host/host.h"
#include "host/start_errors.h"
#include "host/x11/module_window.h"
#include "host/x11/top_window.h"
#include "host/x11/x_video.h"

namespace zarvo {

namespace {

// Where a place given from the right or the bottom puts the window's left or
// top edge: X counts such an offset from the screen's far edge to the
// window's.
int Edge(bool fromFar, int offset, int screen, int size) {
    return fromFar ? screen - size - offset : offset;
}

}  // namespace

WindowStage::WindowStage(const Geometry& geometry, int screenWidth, int screenHeight, int depth,
                         const XVideo& video)
    : geometry_(geometry), depth_(depth), xDisplay_(video.Display()) {
    if (geometry.Placed) {
        left_ = Edge(geometry.FromRight, geometry.X, screenWidth, geometry.Width);
        top_ = Edge(geometry.FromBottom, geometry.Y, screenHeight, geometry.Height);
    } else {
        // Where a window manager would not place it, it stands in the middle
        // of the first monitor.
        const std::vector<Monitor> monitors = video.Monitors({});
        const Rect first = monitors.empty() ? Rect{0, 0, screenWidth, screenHeight}
                                            : monitors.front().Area;
        left_ = first.Left + (first.Width() - geometry.Width) / 2;
        top_ = first.Top + (first.Height() - geometry.Height) / 2;
    }
    Resize(geometry.Width, geometry.Height);
}

WindowStage::~WindowStage() {
    if (window_ != 0) {
        XDestroyWindow(xDisplay_, window_);
        XSync(xDisplay_, False);
    }
}

void WindowStage::Resize(int width, int height) {
    width_ = width;
    height_ = height;
    bounds_ = {0, 0, std::min(width, ModuleWindow::LargestWidth),
               std::min(height, ModuleWindow::LargestHeight)};
}

void WindowStage::OpenWindow() {
    if (window_ != 0) return;
    const Rect area{left_, top_, left_ + geometry_.Width, top_ + geometry_.Height};
    window_ = MakeTopWindow(xDisplay_, area, TopWindowStyle{});
    if (window_ == 0) throw HostUnavailable("no window");
    configuredWidth_ = geometry_.Width;
    configuredHeight_ = geometry_.Height;
}

XTarget WindowStage::Target() const {
    if (window_ == 0) return {};
    return {xDisplay_, window_, depth_};
}

void WindowStage::Show() {
    if (window_ == 0) return;
    held_.Pass(ShowInput::Came(ModifiersDown(xDisplay_)));
    if (shown_) return;  // a show started again at a new size
    shown_ = true;
    MapTopWindow(xDisplay_, window_);
    // Raised, and the window manager asked to give it the focus, as any
    // program just started.
    RaiseTopWindow(xDisplay_, window_);
}

ShowInput WindowStage::Translate(const XEvent& event) {
    if (window_ == 0) return {};
    if (event.type == ConfigureNotify && event.xconfigure.window == window_) {
        configuredWidth_ = event.xconfigure.width;
        configuredHeight_ = event.xconfigure.height;
    }
    return held_.Pass(TranslateWindowEvent(event, window_, xDisplay_, held_));
}

bool WindowStage::FollowSize() {
    if (window_ == 0) return false;
    const int width = configuredWidth_, height = configuredHeight_;
    if (width <= 0 || height <= 0 || (width == width_ && height == height_)) return false;
    Resize(width, height);
    return true;
}

void WindowStage::CheckHeldKeys() { held_.Pass(ShowInput::Down(ModifiersDown(xDisplay_))); }

}  // namespace zarvo
