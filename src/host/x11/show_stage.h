// The standalone show on X: a window of its own over the primary monitor and
// a black one over every other, all borderless and on top, the pointer hidden
// over them and put back in the middle at the end, every key and click
// ending it, XScreenSaver kept from blanking over it, and the screen's new
// size followed by starting again in windows made anew.
#pragma once

#include <memory>
#include <vector>

#include "host/x11/input.h"
#include "host/x11/stage.h"

namespace zarvo {

class KeptConnection;
class ShowWindow;
class XScreenSaverNudge;

class ShowStage final : public XStage {
public:
    // depth: of the display's default visual, which the window takes; kept:
    // where RandR is asked which monitor is the primary.
    ShowStage(const XVideo& video, const KeptConnection& kept, int depth);
    ~ShowStage() override;

    Rect Bounds() const override { return bounds_; }
    int Depth() const override { return depth_; }
    void OpenWindow() override;
    XTarget Target() const override;
    void Show() override;

    void ShowPointer(bool shown) override;
    bool MovePointer(int x, int y) override;
    bool StayOnTop() override;

    ShowInput Translate(const _XEvent& event) override;
    void CloseWindow() override;
    void Reread(const XVideo& video) override;
    int PacingMonitor() const override { return monitor_; }

    void Reset() override { held_.Clear(); }
    void AtPump(double now) override;
    bool HoldsKeys() const override { return held_.Any(); }
    void CheckHeldKeys() override;

private:
    const KeptConnection& kept_;
    Rect bounds_;               // the show's monitor, in screen pixels
    int monitor_ = 0;           // XVideo's index of it
    std::vector<Rect> covers_;  // the monitors covered black
    int depth_;                 // of the display's default visual
    std::unique_ptr<ShowWindow> window_;
    const XVideo& video_;
    std::unique_ptr<XScreenSaverNudge> nudge_;  // on the window's connection
    HeldKeys held_;
};

}  // namespace zarvo
