// A screen saver's window, drawn into by a module: attached to, never made,
// destroyed or unmapped; its size followed; its end noticed.
#pragma once

#include <memory>

#include "host/raster.h"
#include "host/x11/x11.h"

struct _XDisplay;
union _XEvent;

namespace zarvo {

class ModuleWindow {
public:
    // The largest part of a window that is drawn: a larger window is drawn
    // in its top-left part, the rest left as it is.
    static constexpr int LargestWidth = 7680;
    static constexpr int LargestHeight = 4320;

    // Throws WindowUnusable when the window cannot be drawn in, WindowGone
    // when it goes before it is watched.
    ModuleWindow(_XDisplay* display, unsigned long id);
    // Only lets go of the window: its cursor and its life are its owner's.
    ~ModuleWindow();
    ModuleWindow(const ModuleWindow&) = delete;
    ModuleWindow& operator=(const ModuleWindow&) = delete;

    _XDisplay* XDisplay() const { return xDisplay_; }
    unsigned long Id() const { return id_; }
    Rect Bounds() const { return bounds_; }  // what is drawn, at (0, 0)
    int Depth() const { return depth_; }

    // After a change of size is reported: true when the window now has
    // another size than before (Bounds then gives what is drawn of it).
    bool FollowSize();
    // The owner destroyed the window: the event that says so, or an X error
    // about it.
    bool IsItsEnd(const _XEvent& event) const;
    bool Gone() const;

private:
    void Resize(int width, int height);

    _XDisplay* xDisplay_;
    unsigned long id_;
    std::unique_ptr<WatchedWindow> watched_;
    int depth_ = 0;
    int width_ = 0, height_ = 0;  // the whole window
    Rect bounds_;
};

}  // namespace zarvo
