// A display mode on X: the show drawn into a window a screen saver owns (or
// the root window) at that window's size, up to ModuleWindow's largest,
// started again when the size changes. It leaves the pointer alone, takes no
// single-copy lock, shares the display's sound with the other copies a
// screen saver runs, ignores input, never destroys or unmaps that window,
// and ends quietly whenever that window goes away; SIGTERM ends it.
#pragma once

#include <memory>

#include "host/x11/stage.h"

namespace zarvo {

class ModuleWindow;

class ModuleStage final : public XStage {
public:
    // Throws WindowUnusable when the window cannot be drawn in, WindowGone
    // when it goes as it is taken.
    ModuleStage(_XDisplay* display, unsigned long window);
    ~ModuleStage() override;

    Rect Bounds() const override;
    int Depth() const override;
    void OpenWindow() override {}
    XTarget Target() const override;
    void Show() override {}

    // The pointer and the window's place are the screen saver's.
    void ShowPointer(bool) override {}
    bool MovePointer(int, int) override { return true; }
    bool StayOnTop() override { return true; }

    ShowInput Translate(const _XEvent& event) override;
    ShowInput AfterRead() override;
    bool FollowSize() override;

private:
    std::unique_ptr<ModuleWindow> window_;
};

}  // namespace zarvo
