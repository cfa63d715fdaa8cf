/*
 * Runs the standalone show's windows on the monitors chosen by Reread, which the constructor calls
 * first. OpenWindow uses the places last read, so a new screen size takes CloseWindow, Reread and
 * OpenWindow, in that order. Without a window the calls that need one do nothing or return an
 * empty result.
 */
#include "host/x11/show_stage.h"

#include <X11/Xlib.h>

#include "host/host.h"
#include "host/screens.h"
#include "host/x11/x_video.h"
#include "host/x11/show_window.h"
#include "host/x11/xscreensaver_nudge.h"
#include "host/start_errors.h"

namespace zarvo {

ShowStage::ShowStage(const XVideo& video, const KeptConnection& kept, int depth)
    : kept_(kept), depth_(depth), video_(video) {
    Reread(video);
}

ShowStage::~ShowStage() { CloseWindow(); }

void ShowStage::OpenWindow() {
    // A window already there is kept, even if Reread has changed the bounds since.
    if (window_) return;
    window_ = std::make_unique<ShowWindow>(video_.Display(), bounds_, covers_);
    nudge_ = std::make_unique<XScreenSaverNudge>(window_->XDisplay());
}

XTarget ShowStage::Target() const {
    if (!window_) return {};
    return {window_->XDisplay(), window_->XWindow(), depth_};
}

void ShowStage::Show() {
    if (!window_) return;
    // Modifiers already down are noted before the window is mapped, ahead of its own key events.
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

ShowInput ShowStage::Translate(const XEvent& event) {
    if (!window_) return {};
    // held_ is read by the translation and then takes in its result.
    return held_.Pass(TranslateShowEvent(event, *window_, held_));
}

void ShowStage::CloseWindow() {
    nudge_.reset();  // on the connection that goes with the window
    window_.reset();
}

void ShowStage::Reread(const XVideo& video) {
    const std::vector<Monitor> monitors = video.Monitors(kept_.PrimaryMonitor());
    const MonitorPlan plan = PlanMonitors(monitors);
    // Thrown before any member changes, so the earlier bounds and covers stand.
    if (plan.Show < 0)
        throw HostUnavailable("no screen: RandR gives the size of none of its monitors");
    monitor_ = plan.Show;
    bounds_ = monitors[plan.Show].Area;
    covers_.clear();
    for (int i : plan.Covers) covers_.push_back(monitors[i].Area);
}

void ShowStage::AtPump(double now) {
    if (nudge_) nudge_->Tick(now);
}

void ShowStage::CheckHeldKeys() {
    if (window_) held_.Pass(ShowInput::Down(ModifiersDown(window_->XDisplay())));
}

}  // namespace zarvo
