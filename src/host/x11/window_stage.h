// The show in an ordinary window of its own on X (-window), for trying it
// out: decorated, titled "zarvo", of -geometry's size and place (800 x 600,
// in the middle of the first monitor, unless told), one window among the desktop's others. It
// ends when its window manager closes it or a key is pressed in it; a click
// only focuses it, as in any window. It takes no single-copy lock (a second
// try-out beside the first hides nothing of it), plays its own sound, hides
// and moves neither the pointer (the desktop's) nor keeps screen savers away
// (a window left behind others for hours must not keep the screen lit), has
// no covers and is not kept on top. Resized, the show starts again at the
// new size, as in a screen saver's window, up to the same largest size
// drawn. SIGINT and SIGTERM close it as they close the full-screen show.
#pragma once

#include "host/geometry.h"
#include "host/x11/input.h"
#include "host/x11/stage.h"

namespace zarvo {

class WindowStage final : public XStage {
public:
    // screen: the X screen's size, which a negative place counts from;
    // depth: of the display's default visual, which the window takes;
    // video: the windows' connection, and the monitor an unplaced window is
    // put in the middle of.
    WindowStage(const Geometry& geometry, int screenWidth, int screenHeight, int depth,
                const XVideo& video);
    ~WindowStage() override;
    WindowStage(const WindowStage&) = delete;
    WindowStage& operator=(const WindowStage&) = delete;

    Rect Bounds() const override { return bounds_; }
    int Depth() const override { return depth_; }
    void OpenWindow() override;
    XTarget Target() const override;
    void Show() override;

    void ShowPointer(bool) override {}
    bool MovePointer(int, int) override { return true; }
    bool StayOnTop() override { return true; }

    ShowInput Translate(const _XEvent& event) override;
    bool FollowSize() override;

    void Reset() override { held_.Clear(); }
    bool HoldsKeys() const override { return held_.Any(); }
    void CheckHeldKeys() override;

private:
    void Resize(int width, int height);

    Geometry geometry_;
    int left_, top_;  // where it is asked to be, or the middle of the first monitor
    int depth_;
    int width_ = 0, height_ = 0;  // the whole window
    Rect bounds_;                 // what is drawn of it, at (0, 0)
    _XDisplay* xDisplay_;
    unsigned long window_ = 0;
    int configuredWidth_ = 0, configuredHeight_ = 0;  // as the server last told
    bool shown_ = false;
    HeldKeys held_;
};

}  // namespace zarvo
