#include "host/sdl/sdl_host.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "host/desktop/locks.h"
#include "host/desktop/session_bus.h"
#include "host/desktop/sigterm_death.h"
#include "host/desktop/single_copy_lock.h"
#include "host/desktop/sound.h"
#include "host/desktop/text.h"
#include "host/quoted.h"
#include "host/sdl/input.h"
#include "host/sdl/module_window.h"
#include "host/sdl/palette_presenter.h"
#include "host/sdl/show_window.h"
#include "host/sdl/surface_presenter.h"
#include "host/sdl/xscreensaver_nudge.h"

namespace zarvo {

namespace {

// The display, and a module's window, as X itself describes them; the
// window is checked before SDL sees its id, since SDL would let the X error
// end the process. window is set to the module's window id.
DisplayFacts Probe(const KeptConnection& probe, const ShowPlace& place, unsigned long& window) {
    DisplayFacts facts = probe.Facts();
    if (place.Where == ShowPlace::OwnWindow) return facts;
    window = place.Where == ShowPlace::RootWindow ? facts.Root : place.WindowId;
    const WindowFacts given = probe.Window(window);
    if (!given.Exists) {
        throw WindowUnusable("there is no window " + WindowName(window) + " on this display");
    }
    if (!given.CanDraw) {
        throw WindowUnusable("window " + WindowName(window) +
                             " is input-only: nothing can be drawn in it");
    }
    facts.Depth = given.Depth;
    return facts;
}

void SetHints(bool module, const DisplayFacts& display) {
    // Only X: SDL would otherwise fall back to drivers that show nothing.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // SDL keeps screen savers away while it runs, by resetting the idle time
    // and telling them of user activity: a module would wake the very screen
    // saver that runs it.
    if (module) SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // What the show's request to keep screen savers away says on the session bus.
    SDL_SetHint(SDL_HINT_APP_NAME, "zarvo");
    // SIGINT and SIGTERM are the host's own, heard by its waits.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_SCREENSAVER_INHIBIT_ACTIVITY_NAME, "Showing zarvo");
    if (display.Depth <= 8) {
        // SDL would pick an 8-bit TrueColor visual if the server has one; the
        // default visual is the one whose colormap the desktop shares.
        SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID,
                    std::to_string(display.DefaultVisual).c_str());
    }
}

}  // namespace

SdlHost::SdlHost(ShowPlace place) : module_(place.Where != ShowPlace::OwnWindow) {
    // Before SDL starts any thread of its own. The sound goes first, so that
    // nothing more of it is played.
    if (module_) DieOfSigterm(&SdlSound::Hush);
    // The standalone show closes on SIGINT and SIGTERM; where its thread is
    // stuck on a server that does not answer, the close ends the process
    // from here, silent.
    watchdog_ = std::make_unique<Watchdog>(module_ ? -1 : closeSignals_.WatchFd(),
                                           [] { SdlSound::Hush(); });
    UseOnlyARunningSessionBus();
    unsigned long given = 0;
    kept_ = std::make_unique<KeptConnection>();
    display_ = Probe(*kept_, place, given);
    SetHints(module_, display_);
    ExpectXErrors();
    {
        const WatchedStage stage = ServerStage();
        if (SDL_Init(SDL_INIT_VIDEO) != 0) throw HostUnavailable(SDL_GetError());
        // Events held apart from video, so that starting video again (for a new
        // screen size) leaves the event queue as it is.
        SDL_InitSubSystem(SDL_INIT_EVENTS);
        PresentPath& path = StartPresenting(pacedClock_);
        path.BetweenFrames([this] { HearCloseRequest(); });
        if (module_) {
            try {
                moduleWindow_ = std::make_unique<ModuleWindow>(given);
            } catch (...) {
                SDL_Quit();
                throw;
            }
            bounds_ = moduleWindow_->Bounds();
            input_ = std::make_unique<Input>(moduleWindow_.get());
        }

        try {
            ReadScreen();
        } catch (...) {
            moduleWindow_.reset();
            SDL_Quit();
            throw;
        }
    }
    text_ = std::make_unique<SdlText>(kCaptionDotsPerInch);
}

WatchedStage SdlHost::ServerStage() {
    return WatchedStage(watchdog_.get(), DisplayAnswerSeconds,
                        "zarvo: cannot open display: the X server at " + Quoted(display_.Name) +
                            " did not answer within " + std::to_string(DisplayAnswerSeconds) + " s",
                        1);
}

void SdlHost::ReadScreen() {
    SDL_Rect screen{};
    if (SDL_GetDisplayBounds(0, &screen) != 0 || screen.w <= 0 || screen.h <= 0) {
        throw HostUnavailable(std::string("no screen: ") + SDL_GetError());
    }
    if (!module_) bounds_ = {screen.x, screen.y, screen.x + screen.w, screen.y + screen.h};
    PresentPath& path = *Presenting();
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate >= 20 &&
        mode.refresh_rate <= 1000) {
        path.Pace().SetFrame(1.0 / mode.refresh_rate);
    }
    clock_.SetSlice(path.Pace().Frame());
}

void SdlHost::RestartVideo() {
    // SDL reads the sizes of the screen's monitors only as its video starts:
    // started again, it sees the new ones. The windows go with it.
    screenResized_ = false;
    nudge_.reset();  // on the connection that goes with the video
    input_.reset();
    Presenting()->SetPresenter(nullptr);
    ScreenRaster().Resize(0, 0);  // off the presenter's memory before it goes
    surface_ = nullptr;
    presenter_.reset();
    showWindow_.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    const WatchedStage stage = ServerStage();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw HostUnavailable(SDL_GetError());
    ReadScreen();
}

SdlHost::~SdlHost() {
    nudge_.reset();
    sound_.reset();
    text_.reset();
    input_.reset();
    if (PresentPath* path = Presenting()) path->SetPresenter(nullptr);
    ScreenRaster().Resize(0, 0);  // off the presenter's memory before it goes
    surface_ = nullptr;
    presenter_.reset();
    showWindow_.reset();
    moduleWindow_.reset();
    SDL_Quit();
    lock_.reset();
    kept_.reset();  // the last of the program's connections to go
}

void SdlHost::ShowStarting() {
    if (screenResized_) RestartVideo();
    cursorCount_ = 0;
    if (input_) input_->Reset();
}

void SdlHost::Present(void* xDisplay, unsigned long xWindow) {
    Presenting()->SetPresenter(nullptr);
    // Off the old presenter's memory, and that memory given back, before the
    // new one takes its own: never two screens' worth at once.
    ScreenRaster().Resize(0, 0);
    surface_ = nullptr;
    presenter_.reset();  // an 8-bit one's colours go back before the new one asks for them
    auto* display = static_cast<Display*>(xDisplay);
    if (display_.Depth <= 8) {
        presenter_ =
            std::make_unique<PalettePresenter>(display, xWindow, bounds_.Width(), bounds_.Height());
    } else {
        // As large as what is drawn, however large the window: a module's
        // window beyond the largest size drawn keeps the rest as it is.
        auto surface =
            std::make_unique<SurfacePresenter>(display, xWindow, bounds_.Width(), bounds_.Height());
        surface_ = surface.get();
        storageUntouched_ = true;
        presenter_ = std::move(surface);
    }
    Presenting()->SetPresenter(presenter_.get());
}

void SdlHost::ClearScreen() {
    // The screen raster is the memory the display reads, where it can be.
    if (surface_ != nullptr && surface_->Storage() != nullptr) {
        // A new shared segment comes zeroed: black already, and writing the
        // zeros again would only touch every page of it before the first
        // backdrop does.
        ScreenRaster().UseStorage(surface_->Storage(), bounds_.Width(), bounds_.Height(),
                                  surface_->StoragePitch(), storageUntouched_);
    } else {
        ScreenRaster().Resize(bounds_.Width(), bounds_.Height());
    }
    storageUntouched_ = false;
}

void SdlHost::MaximiseWindow() {
    const WatchedStage stage = ServerStage();
    if (module_) {
        // A new start at a new size: an image, or the colours, for that size.
        Present(moduleWindow_->XDisplay(), moduleWindow_->Id());
    } else if (!showWindow_) {
        showWindow_ = std::make_unique<ShowWindow>(bounds_);
        input_ = std::make_unique<Input>(showWindow_.get());
        if (showWindow_->XDisplay() != nullptr) {
            nudge_ =
                std::make_unique<XScreenSaverNudge>(static_cast<Display*>(showWindow_->XDisplay()));
            Present(showWindow_->XDisplay(), showWindow_->XWindow());
        }
    }
    ClearScreen();
}

void SdlHost::ShowForm() {
    if (module_ ? !moduleWindow_ : !showWindow_) return;
    const WatchedStage stage = ServerStage();
    if (!module_) {
        input_->NoteHeldModifiers();
        showWindow_->Show();
    }
    Presenting()->Shown();
}

std::int32_t SdlHost::GetDeviceCaps(Surface, int index) {
    return index == BITSPIXEL ? display_.Depth : 0;
}

std::int32_t SdlHost::ShowCursor(int show) {
    // A display count, as the caller expects: shown while it is 0 or more.
    cursorCount_ += show != 0 ? 1 : -1;
    // The pointer over a module's window is the screen saver's to show or hide.
    if (!module_ && showWindow_) showWindow_->ShowPointer(cursorCount_ >= 0);
    return cursorCount_;
}

std::int32_t SdlHost::SetCursorPos(int x, int y) {
    if (module_) return 1;  // nor does a module move the pointer
    return showWindow_ && showWindow_->MovePointer(x, y) ? 1 : 0;
}

std::int32_t SdlHost::SetWindowPos(Surface window, std::int32_t insertAfter, int, int, int, int,
                                   unsigned) {
    // Only the stacking order is ever asked for; the window keeps its place and size.
    if (window != Surface::Window || (module_ ? !moduleWindow_ : !showWindow_)) return 0;
    if (module_) return 1;  // a module's window is stacked by its owner
    if (insertAfter == HWND_TOPMOST) showWindow_->StayOnTop();
    return 1;
}

std::int32_t SdlHost::sndPlaySoundA(const char* path, unsigned flags) {
    // A screen saver runs one module for each monitor, and the sound is the
    // display's: one of them plays it.
    if (module_ && path != nullptr && path[0] != '\0') {
        if (!soundLock_) soundLock_ = std::make_unique<DisplaySoundLock>();
        if (!soundLock_->Mine(display_.Name)) return 0;
    }
    if (!sound_) sound_ = std::make_unique<SdlSound>();
    return sound_->Play(path, flags);
}

void SdlHost::PumpEvents(double mayWait) {
    PresentPath& path = *Presenting();
    path.Pumped();
    const double wait = path.WaitBound(mayWait);
    const double now = clock_.Seconds();
    if (nudge_) nudge_->Tick(now);
    // While drawing goes on, a pump is a read of the clock unless input came.
    if (InputWanted(now)) TakeInput();
    if (wait <= 0) return;
    WaitForInput(now + wait);
    path.PresentIfDue();
    if (InputWanted(clock_.Seconds())) TakeInput();
}

bool SdlHost::InputWanted(double now) {
    return inputCame_ || Presenting()->Pace().InputDue(now) || now >= nextSdlPump_ ||
           (input_ && input_->HoldsKeys() && now >= nextHeldCheck_);
}

void SdlHost::TakeInput() {
    const double taken = clock_.Seconds();
    lastRead_ = taken;
    inputCame_ = false;
    Presenting()->Pace().InputTaken(taken);
    // SDL's pump also keeps the display's own blanking away, every 30 s.
    nextSdlPump_ = taken + 1;
    if (closeSignals_.Take()) QueryUnload(AppWindows);
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        Dispatch(event);
    }
    if (module_ && moduleWindow_->Gone()) QueryUnload(AppWindows);
    // Asked of the keyboard at most once a frame, and only while such a key is held.
    const double now = clock_.Seconds();
    if (input_ && input_->HoldsKeys() && now >= nextHeldCheck_) {
        nextHeldCheck_ = now + Presenting()->Pace().Frame();
        input_->ForgetReleased();
    }
}

Display* SdlHost::XConnection() const {
    if (showWindow_) return static_cast<Display*>(showWindow_->XDisplay());
    if (moduleWindow_) return static_cast<Display*>(moduleWindow_->XDisplay());
    return nullptr;
}

void SdlHost::WaitForInput(double until) {
    Display* display = XConnection();
    if (display == nullptr) {
        clock_.SleepUntil(until);
        inputCame_ = true;  // nothing watched: look when the sleep is over
        return;
    }
    XFlush(display);
    // What has been read already waits in a queue no poll sees.
    const bool queued =
        XEventsQueued(display, QueuedAlready) > 0 ||
        SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
    // The connection is read at most once a frame, however fast input comes
    // (a pointer moved, say): until a frame has passed since the last read,
    // only the signals are watched.
    const double readable = lastRead_ + Presenting()->Pace().Frame();
    pollfd watched[2] = {{closeSignals_.Fd(), POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
    bool looked = false;
    for (;;) {
        const double now = clock_.Seconds();
        if (now >= until) break;
        looked = now >= readable;
        if (looked && queued) {
            inputCame_ = true;
            return;
        }
        const double left = (looked ? until : std::min(until, readable)) - now;
        timespec timeout{};
        timeout.tv_sec = static_cast<time_t>(left);
        timeout.tv_nsec = static_cast<long>((left - static_cast<double>(timeout.tv_sec)) * 1e9);
        const int ready = ppoll(watched, looked ? 2 : 1, &timeout, nullptr);
        if (ready > 0) {
            inputCame_ = true;
            return;
        }
        if (ready < 0 && errno != EINTR) break;
    }
    // Nothing came while it watched: that was the look for input.
    if (looked) Presenting()->Pace().InputTaken(clock_.Seconds());
}

void SdlHost::HearCloseRequest() {
    // Where no pump may come for a while (a wipe), input is taken between its
    // frames all the same: a key, a click or SIGINT ends the show at once.
    if (InputWanted(clock_.Seconds())) TakeInput();
}

void SdlHost::Dispatch(const SDL_Event& event) {
    if (!input_) return;
    const ShowInput input = input_->Translate(event);
    FormEvents* events = Events();
    switch (input.What) {
        case ShowInput::Click:
            if (events != nullptr) events->Form_Click();
            break;
        case ShowInput::Key:
            if (events != nullptr) events->Form_KeyDown(input.KeyCode, input.Shift);
            break;
        case ShowInput::Close:
            QueryUnload(input.UnloadMode);
            break;
        case ShowInput::WindowGone:
            QueryUnload(AppWindows);
            break;
        case ShowInput::Exposed:
            Presenting()->Damaged(Screen().Bounds());
            break;
        case ShowInput::Resized:
            // The show starts again at the new size; this one simply ends.
            if (moduleWindow_->FollowSize()) {
                bounds_ = moduleWindow_->Bounds();
                throw ShowTerminated{ShowEnd::Resized};
            }
            break;
        case ShowInput::ScreenResized:
            // The show starts again at the new size, in a window made anew;
            // the pointer stays hidden and the lock held in between.
            screenResized_ = true;
            throw ShowTerminated{ShowEnd::Resized};
        case ShowInput::Nothing:
            break;
    }
}

void SdlHost::QueryUnload(int mode) {
    FormEvents* events = Events();
    if (events == nullptr) Terminate();
    int cancel = 0;
    events->Form_QueryUnload(cancel, mode);
}

bool SdlHost::PreviousInstance() {
    // A screen saver runs one module for each monitor at once.
    if (module_) return false;
    if (!lock_) lock_ = std::make_unique<SingleCopyLock>();
    return !lock_->Take(display_.Name);
}

void SdlHost::Terminate() { throw ShowTerminated{ShowEnd::Closed}; }

Rect SdlHost::DrawText(Raster& target, float x, float y, std::string_view text,
                       const TextStyle& style) {
    return text_ ? text_->Draw(target, x, y, text, style) : Rect{};
}

}  // namespace zarvo
