#include "host/x11/x_host.h"

#include <X11/Xlib.h>

#include "host/desktop/session_bus.h"
#include "host/detach.h"
#include "host/quoted.h"
#include "host/start_errors.h"
#include "host/x11/idle_hold.h"
#include "host/x11/module_stage.h"
#include "host/x11/presenters.h"
#include "host/x11/show_stage.h"
#include "host/x11/top_window.h"
#include "host/x11/window_stage.h"
#include "host/x11/x_video.h"

namespace zarvo {

namespace {

// Where idle is held off, the server's blanking is reset at least this
// often, whether input comes or not, waking a pause for it only where the
// pause reaches that far.
constexpr double kIdleCheckSeconds = 10;

// The display, and a display mode's window, as X itself describes them; the
// window is checked before the show takes it.
DisplayFacts Probe(const KeptConnection& kept, const ShowPlace& place) {
    DisplayFacts facts = kept.Facts();
    const XPlace where = RowOf(place.Mode).X;
    if (where == XPlace::FullScreen || where == XPlace::Ordinary) return facts;
    const unsigned long window = where == XPlace::RootWindow ? facts.Root : place.WindowId;
    const WindowFacts given = kept.Window(window);
    if (!given.Exists) {
        throw WindowUnusable("there is no window " + WindowName(window) + " on this display");
    }
    if (!given.CanDraw) {
        throw WindowUnusable("window " + WindowName(window) +
                             " is input-only: nothing can be drawn in it");
    }
    return facts;
}

// The stage the mode's X place is drawn on; its rules are the mode's.
std::unique_ptr<XStage> StageFor(const ShowPlace& place, const XVideo& video,
                                 const KeptConnection& kept, const DisplayFacts& display) {
    switch (RowOf(place.Mode).X) {
        case XPlace::FullScreen:
            return std::make_unique<ShowStage>(video, kept, display.Depth);
        case XPlace::Ordinary: {
            const WindowFacts screen = kept.Window(display.Root);
            return std::make_unique<WindowStage>(place.Size, screen.Width, screen.Height,
                                                 display.Depth, video);
        }
        case XPlace::GivenWindow:
            return std::make_unique<ModuleStage>(video.Display(), place.WindowId);
        case XPlace::RootWindow:
            break;
    }
    return std::make_unique<ModuleStage>(video.Display(), display.Root);
}

}  // namespace

XHost::XHost(ShowPlace place)
    : DesktopHost(RowOf(place.Mode).Rules), holdsIdleOff_(RowOf(place.Mode).HoldsIdleOff) {
    UseOnlyARunningSessionBus();
    kept_ = std::make_unique<KeptConnection>();
    display_ = Probe(*kept_, place);
    const WatchedStage stage = ServerStage();
    video_ = std::make_unique<XVideo>(display_);
    stage_ = StageFor(place, *video_, *kept_, display_);
    StartPumping(*this);
    if (holdsIdleOff_) {
        // Screen savers (and the server's blanking) may come over what holds no idle off.
        idleHold_ = std::make_unique<IdleHold>(video_->Display());
        Waits().SetRegularRead(kIdleCheckSeconds);
    }
    if (const double frame = video_->Frame(stage_->PacingMonitor()); frame > 0) SetFrame(frame);
}

XHost::~XHost() {
    LetGoOfPresenter();
    stage_.reset();
    idleHold_.reset();
    video_.reset();
    kept_.reset();  // the last of the program's connections to go
}

double XHost::ScreenWidthTwips() { return stage_->Bounds().Width() * kTwipsPerPixel; }

double XHost::ScreenHeightTwips() { return stage_->Bounds().Height() * kTwipsPerPixel; }

WatchedStage XHost::ServerStage() {
    return DesktopHost::ServerStage(DisplayAnswerSeconds,
                                    "zarvo: cannot open display: the X server at " +
                                        Quoted(display_.Name) + " did not answer within " +
                                        std::to_string(DisplayAnswerSeconds) + " s");
}

void XHost::ShowStarting() {
    DesktopHost::ShowStarting();
    stage_->Reset();
    if (!screenResized_) return;
    // The show starts again at the new size, in windows made anew; the
    // pointer stays hidden and the lock held in between.
    screenResized_ = false;
    const WatchedStage stage = ServerStage();
    LetGoOfPresenter();
    stage_->CloseWindow();
    video_->Restart();
    stage_->Reread(*video_);
    if (const double frame = video_->Frame(stage_->PacingMonitor()); frame > 0) SetFrame(frame);
}

void XHost::LetGoOfPresenter() {
    if (PresentPath* path = Presenting()) path->SetPresenter(nullptr);
    // Off the presenter's memory, and that memory given back, before another
    // takes its own: never two screens' worth at once.
    ScreenRaster().Resize(0, 0);
    presenter_.reset();
}

void XHost::UsePresenterForWindow() {
    LetGoOfPresenter();
    const XTarget target = stage_->Target();
    if (target.Display == nullptr) return;
    const Rect bounds = stage_->Bounds();
    presenter_ = std::make_unique<ScreenPresenter>(target, bounds.Width(), bounds.Height());
    Presenting()->SetPresenter(&presenter_->Get());
}

void XHost::MaximiseWindow() {
    const WatchedStage stage = ServerStage();
    stage_->OpenWindow();
    // At every start of a show, at the size it now has: an image, or the
    // colours, for that size.
    UsePresenterForWindow();
    if (presenter_) {
        presenter_->BindScreen(ScreenRaster());
    } else {
        ScreenRaster().Resize(stage_->Bounds().Width(), stage_->Bounds().Height());
    }
}

void XHost::ShowForm() {
    if (stage_->Target().Display == nullptr) return;
    const WatchedStage stage = ServerStage();
    stage_->Show();
    Presenting()->Shown();
    if (ShownAwaited()) {
        // Up once the server has taken it all: whoever waits is told.
        XSync(stage_->Target().Display, False);
        SayShown();
    }
}

std::int32_t XHost::GetDeviceCaps(Surface, int index) {
    return index == BITSPIXEL ? stage_->Depth() : 0;
}

void XHost::ShowPointer(bool shown) { stage_->ShowPointer(shown); }

std::int32_t XHost::SetCursorPos(int x, int y) { return stage_->MovePointer(x, y) ? 1 : 0; }

std::int32_t XHost::SetWindowPos(Surface window, std::int32_t insertAfter, int, int, int, int,
                                   unsigned) {
    // Only the stacking order is ever asked for; the window keeps its place and size.
    if (window != Surface::Window || insertAfter != HWND_TOPMOST) return 0;
    return stage_->StayOnTop() ? 1 : 0;
}

void XHost::AtPump(double now) {
    stage_->AtPump(now);
    if (idleHold_) idleHold_->Tick(now);
}

int XHost::Fd() { return ConnectionNumber(video_->Display()); }

void XHost::Flush() { XFlush(video_->Display()); }

bool XHost::Pending() {
    // What has been read already waits in a queue no poll sees.
    Display* display = video_->Display();
    return display != nullptr && XEventsQueued(display, QueuedAlready) > 0;
}

bool XHost::Read() {
    Display* display = video_->Display();
    bool forShow = false;
    // What the connection has now, read without waiting for more.
    while (XEventsQueued(display, QueuedAfterReading) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (AnswerWindowManager(display, event)) continue;
        forShow = Dispatch(stage_->Translate(event)) || forShow;
    }
    return Dispatch(stage_->AfterRead()) || forShow;
}

bool XHost::HoldsKeys() { return stage_->HoldsKeys(); }

void XHost::CheckHeldKeys() { stage_->CheckHeldKeys(); }

bool XHost::Dispatch(const ShowInput& input) {
    FormEvents* events = Events();
    switch (input.What) {
        case ShowInput::Click:
            if (events != nullptr) events->Form_Click();
            return true;
        case ShowInput::Key:
            if (events != nullptr) events->Form_KeyDown(input.KeyCode, input.Shift);
            return true;
        case ShowInput::Close:
            QueryUnload(input.UnloadMode);
            return true;
        case ShowInput::WindowGone:
            QueryUnload(AppWindows);
            return true;
        case ShowInput::Exposed:
            Presenting()->Damaged(Screen().Bounds());
            return true;
        case ShowInput::Resized:
            // The show starts again at the new size; this one simply ends.
            if (stage_->FollowSize()) throw ShowTerminated{ShowEnd::Resized};
            return false;
        case ShowInput::ScreenResized:
            screenResized_ = true;
            throw ShowTerminated{ShowEnd::Resized};
        case ShowInput::Nothing:
        case ShowInput::KeyLetGo:  // what tells of held keys stops at the stage's filter
        case ShowInput::KeyboardCame:
        case ShowInput::KeysDown:
            break;
    }
    return false;
}

}  // namespace zarvo
