#include "host/x11/show_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <string>

#include "host/host.h"
#include "host/x11/x_video.h"
#include "host/start_errors.h"

namespace zarvo {

namespace {

constexpr Uint32 kFlags =
    SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR;

}  // namespace

ShowWindow::ShowWindow(const Rect& bounds, const std::vector<Rect>& covers) : bounds_(bounds) {
    window_ =
        SDL_CreateWindow("zarvo", bounds.Left, bounds.Top, bounds.Width(), bounds.Height(), kFlags);
    if (window_ == nullptr) throw HostUnavailable(std::string("no window: ") + SDL_GetError());
    const XWindowOf x = XWindowBehind(window_);
    if (x.Display != nullptr) {
        xDisplay_ = x.Display;
        xWindow_ = x.Window;
        try {
            WatchScreenSize();
        } catch (...) {
            SDL_DestroyWindow(window_);
            throw;
        }
    }
    Cover(covers);
}

void ShowWindow::WatchScreenSize() {
    // The root window changes size with the screen.
    Display* display = xDisplay_;
    root_ = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, root_, &attributes) == 0) {
        throw HostUnavailable("the screen's root window cannot be read");
    }
    XSelectInput(display, root_, attributes.your_event_mask | StructureNotifyMask);
    // Read once the events are selected, so that any later change is heard of.
    if (XGetWindowAttributes(display, root_, &attributes) == 0) {
        throw HostUnavailable("the screen's root window cannot be read");
    }
    rootWidth_ = attributes.width;
    rootHeight_ = attributes.height;
    // SDL passes the root's changes on only as raw X events.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool ShowWindow::IsScreenResize(const SDL_Event& event) const {
    if (event.type != SDL_SYSWMEVENT || root_ == 0) return false;
    const SDL_SysWMmsg* message = event.syswm.msg;
    if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& x = message->msg.x11.event;
    return x.type == ConfigureNotify && x.xconfigure.window == root_ &&
           (x.xconfigure.width != rootWidth_ || x.xconfigure.height != rootHeight_);
}

ShowWindow::~ShowWindow() {
    for (SDL_Window* cover : covers_) SDL_DestroyWindow(cover);
    SDL_ShowCursor(SDL_ENABLE);
    SDL_DestroyWindow(window_);
}

void ShowWindow::Cover(const std::vector<Rect>& areas) {
    Display* display = xDisplay_;
    if (display == nullptr) return;
    for (const Rect& area : areas) {
        SDL_Window* window =
            SDL_CreateWindow("zarvo", area.Left, area.Top, area.Width(), area.Height(), kFlags);
        if (window == nullptr) continue;  // the show still runs on its own monitor
        const ::Window cover = XWindowBehind(window).Window;
        if (cover == 0) {
            SDL_DestroyWindow(window);
            continue;
        }
        // Black as the server's own background: every exposure is painted
        // black at once, at any depth, with nothing sent from here.
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, cover, &attributes) == 0) {
            SDL_DestroyWindow(window);
            continue;
        }
        XSetWindowBackground(display, cover, BlackPixelOfScreen(attributes.screen));
        covers_.push_back(window);
    }
}

void ShowWindow::Show() {
    for (SDL_Window* cover : covers_) SDL_ShowWindow(cover);
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    SDL_SetWindowInputFocus(window_);
}

void ShowWindow::StayOnTop() { SDL_SetWindowAlwaysOnTop(window_, SDL_TRUE); }

bool ShowWindow::IsCover(std::uint32_t windowId) const {
    return std::any_of(covers_.begin(), covers_.end(),
                       [&](SDL_Window* c) { return SDL_GetWindowID(c) == windowId; });
}

void ShowWindow::ShowPointer(bool shown) {
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
    Flush();
}

bool ShowWindow::MovePointer(int x, int y) {
    const int result = SDL_WarpMouseGlobal(bounds_.Left + x, bounds_.Top + y);
    // The process may end right after this: the server must have the move.
    Flush();
    return result == 0;
}

void ShowWindow::Flush() {
    if (xDisplay_ != nullptr) XSync(xDisplay_, False);
}

}  // namespace zarvo
