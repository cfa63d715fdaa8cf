/*
 * Puts one owned ModuleWindow behind the stage's calls, asking it afresh each time for bounds,
 * depth and drawing target.
 */
#include "host/x11/module_stage.h"

#include <X11/Xlib.h>

#include "host/x11/module_window.h"

namespace zarvo {

ModuleStage::ModuleStage(Display* display, unsigned long window)
    : window_(std::make_unique<ModuleWindow>(display, window)) {}

ModuleStage::~ModuleStage() = default;

Rect ModuleStage::Bounds() const { return window_->Bounds(); }

int ModuleStage::Depth() const { return window_->Depth(); }

XTarget ModuleStage::Target() const {
    return {window_->XDisplay(), window_->Id(), window_->Depth()};
}

ShowInput ModuleStage::Translate(const XEvent& event) {
    return TranslateModuleEvent(event, *window_);
}

ShowInput ModuleStage::AfterRead() {
    // Asks the window's own state, so its end can be told without an event to translate.
    return window_->Gone() ? ShowInput{ShowInput::WindowGone} : ShowInput{};
}

bool ModuleStage::FollowSize() { return window_->FollowSize(); }

}  // namespace zarvo
