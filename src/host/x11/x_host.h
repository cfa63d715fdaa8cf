// The host the program runs on an X display, through Xlib and its
// extensions: a composition of its parts. The screen lives in memory (the shared raster),
// what changed goes to the window at most once a frame, and drawing on the
// window is paced so the show looks the same on any machine and sleeps
// instead of spinning (DesktopHost). Where the show is drawn and how it ends
// is the stage's (ShowStage, WindowStage, ModuleStage), chosen once here.
#pragma once

#include <memory>
#include <string>

#include "host/desktop/desktop_host.h"
#include "host/event_wait.h"
#include "host/geometry.h"
#include "host/run_modes.h"
#include "host/x11/x11.h"

namespace zarvo {

class IdleHold;
class ScreenPresenter;
class XVideo;
class XStage;
struct ShowInput;

// Where the show is drawn: the run mode's X place (host/run_modes.h), with
// what that place needs told.
struct ShowPlace {
    RunMode Mode = RunMode::Standalone;
    unsigned long WindowId = 0;  // for GivenWindow
    Geometry Size;               // for OrdinaryWindow
};

class XHost final : public DesktopHost, private EventLink {
public:
    // Opens the display; throws HostUnavailable when none opens
    // and WindowUnusable when a display mode's window is not one to draw into.
    explicit XHost(ShowPlace place = {});
    ~XHost() override;

    double ScreenWidthTwips() override;
    double ScreenHeightTwips() override;
    void MaximiseWindow() override;
    void ShowForm() override;

    std::int32_t GetDeviceCaps(Surface surface, int index) override;
    std::int32_t SetCursorPos(int x, int y) override;
    std::int32_t SetWindowPos(Surface window, std::int32_t insertAfter, int x, int y, int cx,
                              int cy, unsigned flags) override;

protected:
    void ShowStarting() override;
    std::string LockDisplay() override { return display_.Name; }
    void ShowPointer(bool shown) override;
    void AtPump(double now) override;

private:
    // The windows' X connection as the waits read it: its events, dispatched.
    int Fd() override;
    void Flush() override;
    bool Pending() override;
    bool Read() override;
    bool HoldsKeys() override;
    void CheckHeldKeys() override;

    // True when the event was for the show.
    bool Dispatch(const ShowInput& input);
    // What needs the server's answers is bounded as the first connection is.
    WatchedStage ServerStage();
    // Presents on the stage's window from now on, in the way its depth calls for.
    void UsePresenterForWindow();
    void LetGoOfPresenter();

    std::unique_ptr<KeptConnection> kept_;
    DisplayFacts display_;
    std::unique_ptr<XVideo> video_;
    std::unique_ptr<XStage> stage_;
    std::unique_ptr<IdleHold> idleHold_;  // where the mode holds idle off
    bool holdsIdleOff_;
    std::unique_ptr<ScreenPresenter> presenter_;
    bool screenResized_ = false;  // the last show ended for a new screen size
};

}  // namespace zarvo
