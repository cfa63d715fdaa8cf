// The standalone show's own window on its monitor, and a black window over
// each monitor to be covered, all borderless and on top.
#pragma once

#include <vector>

#include "host/raster.h"

struct _XDisplay;
union _XEvent;

namespace zarvo {

class ShowWindow {
public:
    // Hidden until shown, so a copy that ends while loading shows nothing;
    // bounds and covers in screen pixels. Throws HostUnavailable without a window.
    ShowWindow(_XDisplay* display, const Rect& bounds, const std::vector<Rect>& covers);
    ~ShowWindow();
    ShowWindow(const ShowWindow&) = delete;
    ShowWindow& operator=(const ShowWindow&) = delete;

    _XDisplay* XDisplay() const { return display_; }
    unsigned long XWindow() const { return window_; }

    // The covers, then the window, raised and given the focus.
    void Show();
    // The screen changed size: the root's event that says so.
    bool IsScreenResize(const _XEvent& event) const;
    void StayOnTop();
    bool IsCover(unsigned long window) const;

    void ShowPointer(bool shown);
    // Screen coordinates start at the show's display, wherever X puts it.
    bool MovePointer(int x, int y);
    // The server has everything asked of it so far.
    void Flush();

private:
    void Cover(const std::vector<Rect>& areas);
    void WatchScreenSize();

    _XDisplay* display_;
    Rect bounds_;
    unsigned long window_ = 0;
    std::vector<unsigned long> covers_;
    unsigned long root_ = 0;
    int rootWidth_ = 0, rootHeight_ = 0;
};

}  // namespace zarvo
