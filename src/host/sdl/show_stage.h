// The standalone show on X: a window of its own over the primary monitor and
// a black one over every other, all borderless and on top, the pointer hidden
// over them and put back in the middle at the end, every key and click
// ending it, XScreenSaver kept from blanking over it, and the screen's new
// size followed by starting again in windows made anew.
#pragma once

#include <memory>

#include "host/sdl/input.h"
#include "host/sdl/stage.h"

namespace zarvo {

class ShowWindow;
class XScreenSaverNudge;

class ShowStage final : public XStage {
public:
    // depth: of the display's default visual, which the window takes.
    ShowStage(const SdlVideo& video, int depth);
    ~ShowStage() override;

    static constexpr DesktopRules kRules{};
    // The show keeps screen savers from blanking over it.
    static constexpr bool kAllowsScreenSaver = false;
    Rect Bounds() const override { return bounds_; }
    int Depth() const override { return depth_; }
    void OpenWindow() override;
    XTarget Target() const override;
    void Show() override;

    void ShowPointer(bool shown) override;
    bool MovePointer(int x, int y) override;
    bool StayOnTop() override;

    ShowInput Translate(const SDL_Event& event) override;
    void CloseWindow() override;
    void Reread(const SdlVideo& video) override;

    void Reset() override { held_.Clear(); }
    void AtPump(double now) override;
    bool HoldsKeys() const override { return held_.Any(); }
    void CheckHeldKeys() override;

private:
    Rect bounds_;  // the primary monitor, in screen pixels
    int depth_;    // of the display's default visual
    std::unique_ptr<ShowWindow> window_;
    std::unique_ptr<XScreenSaverNudge> nudge_;  // on the window's connection
    HeldKeys held_;
};

}  // namespace zarvo
