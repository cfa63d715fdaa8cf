// The standalone show's own window on its monitor, and a black window over
// each monitor to be covered, all borderless and on top.
#pragma once

#include <cstdint>
#include <vector>

#include "host/raster.h"

struct SDL_Window;
union SDL_Event;
struct _XDisplay;

namespace zarvo {

class ShowWindow {
public:
    // Hidden until shown, so a copy that ends while loading shows nothing;
    // bounds and covers in screen pixels. Throws HostUnavailable without a window.
    ShowWindow(const Rect& bounds, const std::vector<Rect>& covers);
    ~ShowWindow();
    ShowWindow(const ShowWindow&) = delete;
    ShowWindow& operator=(const ShowWindow&) = delete;

    SDL_Window* Window() const { return window_; }
    _XDisplay* XDisplay() const { return xDisplay_; }  // SDL's own X connection; null off X
    unsigned long XWindow() const { return xWindow_; }

    // The covers, then the window, raised and given the focus.
    void Show();
    // The screen changed size (RandR): the event that says so. SDL hears of
    // that but keeps the old sizes of its displays.
    bool IsScreenResize(const SDL_Event& event) const;
    void StayOnTop();
    bool IsCover(std::uint32_t windowId) const;

    void ShowPointer(bool shown);
    // Screen coordinates start at the show's display, wherever X puts it.
    bool MovePointer(int x, int y);
    // The server has everything asked of it so far.
    void Flush();

private:
    void Cover(const std::vector<Rect>& areas);
    void WatchScreenSize();

    Rect bounds_;
    SDL_Window* window_ = nullptr;
    _XDisplay* xDisplay_ = nullptr;
    unsigned long xWindow_ = 0;
    std::vector<SDL_Window*> covers_;
    unsigned long root_ = 0;
    int rootWidth_ = 0, rootHeight_ = 0;
};

}  // namespace zarvo
