#include "host/x11/window_stage.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "host/host.h"
#include "host/x11/module_window.h"
#include "host/x11/x_video.h"
#include "host/start_errors.h"

namespace zarvo {

namespace {

// Decorated, resizable, and hidden until the show has loaded.
constexpr Uint32 kFlags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;

// Where a place given from the right or the bottom puts the window's left or
// top edge: X counts such an offset from the screen's far edge to the
// window's.
int Edge(bool fromFar, int offset, int screen, int size) {
    return fromFar ? screen - size - offset : offset;
}

}  // namespace

WindowStage::WindowStage(const Geometry& geometry, int screenWidth, int screenHeight, int depth)
    : geometry_(geometry), depth_(depth) {
    if (geometry.Placed) {
        left_ = Edge(geometry.FromRight, geometry.X, screenWidth, geometry.Width);
        top_ = Edge(geometry.FromBottom, geometry.Y, screenHeight, geometry.Height);
    } else {
        left_ = top_ = static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
    }
    Resize(geometry.Width, geometry.Height);
}

WindowStage::~WindowStage() {
    if (window_ != nullptr) SDL_DestroyWindow(window_);
}

void WindowStage::Resize(int width, int height) {
    width_ = width;
    height_ = height;
    bounds_ = {0, 0, std::min(width, ModuleWindow::LargestWidth),
               std::min(height, ModuleWindow::LargestHeight)};
}

void WindowStage::OpenWindow() {
    if (window_ != nullptr) return;
    // Else SDL marks the window as a place to drop files on.
    SDL_EventState(SDL_DROPFILE, SDL_DISABLE);
    SDL_EventState(SDL_DROPTEXT, SDL_DISABLE);
    window_ = SDL_CreateWindow("zarvo", left_, top_, geometry_.Width, geometry_.Height, kFlags);
    if (window_ == nullptr) throw HostUnavailable(std::string("no window: ") + SDL_GetError());
    const XWindowOf x = XWindowBehind(window_);
    xDisplay_ = x.Display;
    xWindow_ = x.Window;
}

XTarget WindowStage::Target() const {
    if (window_ == nullptr) return {};
    return {xDisplay_, xWindow_, depth_};
}

void WindowStage::Show() {
    if (window_ == nullptr) return;
    held_.Pass(ShowInput::Came(ModifiersDown(xDisplay_)));
    if (shown_) return;  // a show started again at a new size
    shown_ = true;
    SDL_ShowWindow(window_);
    // Raised, and the window manager asked to give it the focus, as any
    // program just started.
    SDL_RaiseWindow(window_);
}

ShowInput WindowStage::Translate(const SDL_Event& event) {
    if (window_ == nullptr) return {};
    return held_.Pass(TranslateWindowEvent(event, SDL_GetWindowID(window_), xDisplay_, held_));
}

bool WindowStage::FollowSize() {
    if (window_ == nullptr) return false;
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    if (width <= 0 || height <= 0 || (width == width_ && height == height_)) return false;
    Resize(width, height);
    return true;
}

void WindowStage::CheckHeldKeys() { held_.Pass(ShowInput::Down(ModifiersDown(xDisplay_))); }

}  // namespace zarvo
