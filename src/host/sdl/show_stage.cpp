#include "host/sdl/show_stage.h"

#include <X11/Xlib.h>

#include "host/sdl/sdl_video.h"
#include "host/sdl/show_window.h"
#include "host/sdl/xscreensaver_nudge.h"

namespace zarvo {

ShowStage::ShowStage(const SdlVideo& video, int depth)
    : bounds_(video.PrimaryBounds()), depth_(depth) {}

ShowStage::~ShowStage() { CloseWindow(); }

void ShowStage::OpenWindow() {
    if (window_) return;
    window_ = std::make_unique<ShowWindow>(bounds_);
    // Off X the connection is null: no nudge is made, and AtPump does nothing.
    if (window_->XDisplay() != nullptr) {
        nudge_ = std::make_unique<XScreenSaverNudge>(window_->XDisplay());
    }
}

XTarget ShowStage::Target() const {
    // The depth here is XTarget's default of 24, whatever depth_ holds.
    if (!window_) return {};
    return {window_->XDisplay(), window_->XWindow(), depth_};
}

void ShowStage::Show() {
    if (!window_) return;
    held_.Pass(ShowInput::Came(ModifiersDown(window_->XDisplay())));
    window_->Show();
}

void ShowStage::ShowPointer(bool shown) {
    if (window_) window_->ShowPointer(shown);
}

bool ShowStage::MovePointer(int x, int y) { return window_ && window_->MovePointer(x, y); }

bool ShowStage::StayOnTop() {
    if (!window_) return false;
    window_->StayOnTop();
    return true;
}

ShowInput ShowStage::Translate(const SDL_Event& event) {
    if (!window_) return {};
    return held_.Pass(TranslateShowEvent(event, *window_, held_));
}

// held_ is not cleared here, so the keys it notes carry over to the next window.
void ShowStage::CloseWindow() {
    nudge_.reset();  // on the connection that goes with the window
    window_.reset();
}

void ShowStage::Reread(const SdlVideo& video) { bounds_ = video.PrimaryBounds(); }

void ShowStage::AtPump(double now) {
    if (nudge_) nudge_->Tick(now);
}

void ShowStage::CheckHeldKeys() {
    if (window_) held_.Pass(ShowInput::Down(ModifiersDown(window_->XDisplay())));
}

}  // namespace zarvo
