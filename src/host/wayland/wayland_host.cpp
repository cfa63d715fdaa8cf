#include "host/wayland/wayland_host.h"

#include <wayland-client.h>

#include <algorithm>

#include "host/desktop/session_bus.h"
#include "host/desktop/session_idle_inhibit.h"
#include "host/detach.h"
#include "host/quoted.h"
#include "host/wayland/display.h"
#include "host/wayland/idle_inhibit.h"
#include "host/wayland/input.h"
#include "host/wayland/output_surface.h"
#include "host/wayland/pointer.h"
#include "host/wayland/shell_role.h"
#include "host/wayland/shm_buffers.h"
#include "host/wayland/shm_presenter.h"

namespace zarvo {

WaylandHost::WaylandHost(std::unique_ptr<WaylandDisplay> display, WaylandShow show)
    : DesktopHost(show.Rules),
      display_(std::move(display)),
      asked_(std::move(show)),
      mode_(RowOf(asked_.Mode)) {
    // The sound's libraries may look for a session bus: only a running one.
    UseOnlyARunningSessionBus();
    display_->Describe();
    const std::string missing = RoleMissing(*display_, mode_);
    if (!missing.empty()) throw HostUnavailable(missing);
    role_ = *RoleOn(mode_.Wayland, display_->Offered().LayerShell != nullptr);
    StartPumping(*this);
    ChooseOutput();
}

std::string WaylandHost::RoleMissing(const WaylandDisplay& display, const RunModeRow& mode) {
    const std::optional<SurfaceRole> role =
        RoleOn(mode.Wayland, display.Offered().LayerShell != nullptr);
    const std::string& at = display.Shown();
    if (!role) {
        return at + " offers no zwlr_layer_shell_v1 (layer-shell), whose background layer " +
               mode.Name + " goes on";
    }
    if (*role == SurfaceRole::FullScreen && display.Offered().Shell == nullptr)
        return at + " offers no xdg_wm_base (xdg-shell)";
    return {};
}

void WaylandHost::ChooseOutput() {
    const Outputs& outputs = display_->Monitors();
    const Output* output =
        asked_.Output.empty() ? outputs.ShowOutput() : outputs.Named(asked_.Output);
    if (output == nullptr && !asked_.Output.empty()) {
        throw HostUnavailable(display_->Shown() + " has no output named " + Quoted(asked_.Output));
    }
    if (output == nullptr) {
        throw HostUnavailable(display_->Shown() + " has no output to show on");
    }
    shown_.Show = output->Name;
    changesSeen_ = outputs.Changes();
    const int refresh = output->RefreshMillihertz;
    if (refresh >= 20000 && refresh <= 1000000) SetFrame(1000.0 / refresh);
}

WaylandHost::~WaylandHost() {
    idle_.reset();
    sessionIdle_.reset();
    if (PresentPath* path = Presenting()) path->SetPresenter(nullptr);
    // Off the buffers' memory before it goes.
    ScreenRaster().Resize(0, 0);
    covers_.clear();
    window_.reset();
    if (yieldAnswer_ != nullptr) wl_callback_destroy(yieldAnswer_);
    display_.reset();
}

void WaylandHost::DropWindow(bool keep) {
    // Off the presenter's memory, and that memory given back, before
    // another takes its own.
    if (PresentPath* path = Presenting()) path->SetPresenter(nullptr);
    ScreenRaster().Resize(0, 0);
    idle_.reset();
    size_ = {};
    if (keep && window_) {
        window_->DropPresenter();
    } else {
        window_.reset();
    }
}

std::string WaylandHost::LockDisplay() { return display_->LockDisplay(); }

const Rect& WaylandHost::Size() {
    if (window_ && !size_.Empty()) return size_;
    const Output* output = display_->Monitors().Find(shown_.Show);
    if (output == nullptr) {
        // Gone since it was chosen: the one the outputs now give.
        ChooseOutput();
        output = display_->Monitors().Find(shown_.Show);
    }
    if (!window_) {
        window_ = OutputSurface::ForShow(*display_, role_, *output, AsksKeyboard());
        LowerIfYielding(*window_);
    }
    // Looked up again: the wait for the window's size ran the listeners.
    output = display_->Monitors().Find(shown_.Show);
    if (output == nullptr || window_->Role().Gone()) {
        // On an output of its own, the show ends with its output.
        if (!asked_.Output.empty()) QueryUnload(AppWindows);
        restart_ = true;
        throw ShowTerminated{ShowEnd::Resized};
    }
    // The window's size in the surface's units (where the compositor leaves
    // it to the window, the output's), and in the pixels of its scale.
    const ScaledSurface scaled =
        ScaleSurface(window_->Role().Width(), window_->Role().Height(), output->Width,
                     output->Height, output->Scale, window_->PreferredScale());
    scale_ = scaled.Scale;
    unitsWide_ = scaled.UnitsWide;
    unitsHigh_ = scaled.UnitsHigh;
    size_ = {0, 0, scaled.Width, scaled.Height};
    window_->SetScale(scale_, unitsWide_, unitsHigh_);
    // What is followed from now on is the output as the show started on it.
    for (const Monitor& m : display_->Monitors().AsMonitors()) {
        if (m.Id == shown_.Show) shown_.Area = m.Area;
    }
    shown_.Scale = output->Scale;
    return size_;
}

void WaylandHost::ShowStarting() {
    DesktopHost::ShowStarting();
    display_->Input().Events().clear();
    following_ = false;
    if (!restart_) return;
    // The show starts again in a window made anew on the output it now
    // goes on, at that output's size, or, only rescaled, in its window at
    // its new scale: a window made anew would be told another scale at
    // first (kwin tells a surface on no output yet its own default) and
    // start again once more. The covers the outputs still ask for stay,
    // and the pointer stays hidden and the lock held in between.
    restart_ = false;
    DropWindow(rescaled_);
    if (!rescaled_) ChooseOutput();
    rescaled_ = false;
}

void WaylandHost::MaximiseWindow() {
    const Rect& size = Size();
    if (window_->Presenting() == nullptr) {
        // A commit's release comes within a frame of it, as its frame does.
        Presenting()->SetPresenter(
            &window_->Presenter(size.Width(), size.Height(), Waits().Frame()));
    }
    // The screen is drawn in the buffers themselves.
    window_->Presenting()->Bind(ScreenRaster());
}

bool WaylandHost::AsksKeyboard() const { return mode_.InputEnds && asked_.Keyboard; }

void WaylandHost::FollowOutputs() {
    const Outputs& outputs = display_->Monitors();
    changesSeen_ = outputs.Changes();
    if (!mode_.EveryOutput) {
        shown_.Covered.clear();
        for (const auto& [name, cover] : covers_) shown_.Covered.push_back(name);
    }
    MonitorsFollowed followed = FollowMonitors(shown_, outputs.AsMonitors());
    // A show of every output's own covers none of the others: they have
    // shows of their own. Its output gone, it ends.
    if (mode_.EveryOutput) followed.Cover.clear();
    if (mode_.EveryOutput && (followed.Restart || ShowGone()) &&
        outputs.Find(shown_.Show) == nullptr) {
        QueryUnload(AppWindows);
    }
    for (std::uint32_t name : followed.Uncover) {
        std::erase_if(covers_, [name](const auto& cover) { return cover.first == name; });
    }
    for (std::uint32_t name : followed.Cover) {
        covers_.emplace_back(name, OutputSurface::Cover(*display_, role_, *outputs.Find(name)));
        LowerIfYielding(*covers_.back().second);
    }
    if (!display_->Flush()) QueryUnload(AppWindows);
    if (followed.NoneLeft) {
        // Nothing left to show on, as when the compositor goes.
        QueryUnload(AppWindows);
    } else if (followed.Restart || WindowResized() || ShowGone()) {
        restart_ = true;
        throw ShowTerminated{ShowEnd::Resized};
    } else if (WindowRescaled()) {
        restart_ = rescaled_ = true;
        throw ShowTerminated{ShowEnd::Resized};
    }
}

void WaylandHost::ShowForm() {
    if (!window_) return;
    following_ = true;
    FollowOutputs();
    if (mode_.HoldsIdleOff) {
        idle_ = std::make_unique<IdleInhibit>(display_->Offered().IdleInhibit, window_->Surface());
        const std::string bus = RunningSessionBusAddress();
        if (AsksSessionForIdle(idle_->Held(), bus, sessionIdle_ != nullptr)) {
            sessionIdle_ = std::make_unique<SessionIdleInhibit>(bus);
        }
    }
    // The first commit of a buffer maps the window.
    Presenting()->Shown();
    display_->Flush();
    if (ShownAwaited()) {
        // Up once the compositor has taken that commit: whoever waits is told.
        display_->Roundtrip(DisplayAnswerSeconds);
        SayShown();
    }
}

std::int32_t WaylandHost::GetDeviceCaps(Surface, int index) {
    // Buffers of 24-bit colour in 32-bit pixels.
    return index == BITSPIXEL ? 24 : 0;
}

void WaylandHost::ShowPointer(bool shown) {
    // Over the background the pointer is the desktop's.
    if (role_ == SurfaceRole::Background) return;
    display_->Input().HidePointer(!shown);
    display_->Flush();
}

std::int32_t WaylandHost::SetCursorPos(int x, int y) {
    if (!window_ || role_ == SurfaceRole::Background) return 0;
    return HintPointerAt(*display_, display_->Offered().PointerConstraints,
                         display_->Input().Pointer(), window_->Surface(), scale_.Units(x),
                         scale_.Units(y))
               ? 1
               : 0;
}

std::int32_t WaylandHost::SetWindowPos(Surface window, std::int32_t, int, int, int, int, unsigned) {
    // A full-screen window or an overlay is above every other on its output
    // already; the background is below them all, where it belongs.
    return window == Surface::Window && window_ ? 1 : 0;
}

int WaylandHost::Fd() { return display_->Fd(); }

void WaylandHost::Flush() {
    if (!display_->Flush()) QueryUnload(AppWindows);
}

void WaylandHost::FlushFrames() {
    ShmPresenter* presenter = window_ ? window_->Presenting() : nullptr;
    // What was drawn since the last present is in the buffer a commit would
    // show: it goes with the next present instead.
    if (presenter != nullptr && presenter->FlushDue() && !DrawnUnsent())
        presenter->Flush(Screen());
}

bool WaylandHost::Pending() {
    // Events already read wait in libwayland's queue, where no poll sees them.
    if (wl_display_dispatch_pending(display_->Display()) < 0) QueryUnload(AppWindows);
    YieldToLocker();
    FlushFrames();
    return !display_->Input().Events().empty() || CloseAsked() || OutputsChanged();
}

bool WaylandHost::Read() {
    // A compositor gone ends the show as a request to close does.
    if (!display_->ReadWhatCame()) QueryUnload(AppWindows);
    YieldToLocker();
    // The compositor called back for a frame or let go of a buffer: what
    // waited for that goes out now.
    FlushFrames();
    if (!display_->Flush()) QueryUnload(AppWindows);
    if (CloseAsked()) QueryUnload(FormControlMenu);
    if (OutputsChanged()) FollowOutputs();
    auto& events = display_->Input().Events();
    const bool came = !events.empty();
    while (!events.empty()) {
        const ShowInput event = events.front();
        events.pop_front();
        FormEvents* form = Events();
        // A display mode's show: input is the desktop's, not the show's.
        if (form == nullptr || !mode_.InputEnds) continue;
        if (event.What == ShowInput::Click) {
            form->Form_Click();
        } else if (event.What == ShowInput::Key) {
            form->Form_KeyDown(event.KeyCode, event.Shift);
        }
    }
    return came;
}

void WaylandHost::YieldAnswered(void* data, wl_callback* callback, std::uint32_t) {
    auto* self = static_cast<WaylandHost*>(data);
    wl_callback_destroy(callback);
    self->yieldAnswer_ = nullptr;
}

void WaylandHost::YieldToLocker() {
    // Only the overlay is above a locker's surface; an -f show ends instead.
    if (role_ != SurfaceRole::Overlay || mode_.EndsWhenKeyboardTaken) return;
    const SeatInput& input = display_->Input();
    const bool left = input.KeyboardLeaves() != leavesSeen_;
    leavesSeen_ = input.KeyboardLeaves();
    const LockerYield::Move move = yield_.Look(left, input.KeyboardHeld(), yieldAnswer_ == nullptr);
    if (move == LockerYield::Move::None) return;
    const bool lowered = move == LockerYield::Move::Lower;
    if (window_) window_->Lower(lowered);
    for (auto& [name, cover] : covers_) cover->Lower(lowered);
    if (lowered && yieldAnswer_ == nullptr) {
        static constexpr wl_callback_listener kAnswered = {YieldAnswered};
        yieldAnswer_ = wl_display_sync(display_->Display());
        wl_callback_add_listener(yieldAnswer_, &kAnswered, this);
    }
    if (!display_->Flush()) QueryUnload(AppWindows);
}

void WaylandHost::LowerIfYielding(OutputSurface& surface) {
    if (yield_.Lowered()) surface.Lower(true);
}

double WaylandHost::AnswersDue() {
    const ShmSurface* buffers = window_ ? window_->Buffers() : nullptr;
    if (buffers == nullptr || !buffers->FramePending()) return 0;
    return std::max(0.0, buffers->CommittedAt() + Waits().Frame() - MonotonicNow());
}

std::optional<double> WaylandHost::FrameAwaitedSince() {
    const ShmSurface* buffers = window_ ? window_->Buffers() : nullptr;
    if (buffers == nullptr || !buffers->FramePending()) return std::nullopt;
    return buffers->CommittedAt();
}

bool WaylandHost::CloseAsked() const {
    // On the overlay, the only surface of the program's to have the
    // keyboard is the show's: the keyboard gone from it is gone to another
    // program's (a locker's).
    const bool keyboardTaken = mode_.EndsWhenKeyboardTaken && role_ == SurfaceRole::Overlay &&
                               display_->Input().KeyboardTaken();
    return keyboardTaken || (window_ && window_->Role().CloseAsked()) ||
           std::any_of(covers_.begin(), covers_.end(),
                       [](const auto& c) { return c.second->Role().CloseAsked(); });
}

bool WaylandHost::ShowGone() const { return window_ && window_->Role().Gone(); }

bool WaylandHost::OutputsChanged() const {
    return following_ && (display_->Monitors().Changes() != changesSeen_ || WindowResized() ||
                          WindowRescaled() || ShowGone());
}

bool WaylandHost::WindowResized() const {
    if (!window_) return false;
    const ShellRole& role = window_->Role();
    return role.Width() > 0 && role.Height() > 0 &&
           (role.Width() != unitsWide_ || role.Height() != unitsHigh_);
}

bool WaylandHost::WindowRescaled() const {
    return window_ && !size_.Empty() && window_->PreferredScale() != scale_.Fraction;
}

}  // namespace zarvo
