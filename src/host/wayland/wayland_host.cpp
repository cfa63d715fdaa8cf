#include "host/wayland/wayland_host.h"

#include <wayland-client.h>

#include <algorithm>

#include "host/desktop/session_bus.h"
#include "host/desktop/session_idle_inhibit.h"
#include "host/quoted.h"
#include "host/wayland/display.h"
#include "host/wayland/idle_inhibit.h"
#include "host/wayland/input.h"
#include "host/wayland/pointer.h"
#include "host/wayland/shm_buffers.h"
#include "host/wayland/shm_presenter.h"
#include "host/wayland/toplevel.h"

namespace zarvo {

WaylandHost::WaylandHost(std::unique_ptr<WaylandDisplay> display)
    : DesktopHost(DesktopRules{}), display_(std::move(display)) {
    // The sound's libraries may look for a session bus: only a running one.
    UseOnlyARunningSessionBus();
    display_->Describe();
    StartPumping(*this);
    ChooseOutput();
}

void WaylandHost::ChooseOutput() {
    const Outputs& outputs = display_->Monitors();
    const Output* output = outputs.ShowOutput();
    if (output == nullptr) {
        throw HostUnavailable("the Wayland compositor at " + Quoted(display_->Name()) +
                              " has no output to show on");
    }
    shown_.Show = output->Name;
    scale_ = output->Scale;
    changesSeen_ = outputs.Changes();
    const int refresh = output->RefreshMillihertz;
    if (refresh >= 20000 && refresh <= 1000000) SetFrame(1000.0 / refresh);
}

WaylandHost::~WaylandHost() {
    idle_.reset();
    sessionIdle_.reset();
    if (PresentPath* path = Presenting()) path->SetPresenter(nullptr);
    presenter_.reset();
    surface_.reset();
    covers_.clear();
    window_.reset();
    display_.reset();
}

void WaylandHost::DropWindow() {
    // Off the presenter's memory, and that memory given back, before
    // another takes its own.
    if (PresentPath* path = Presenting()) path->SetPresenter(nullptr);
    ScreenRaster().Resize(0, 0);
    presenter_.reset();
    surface_.reset();
    idle_.reset();
    window_.reset();
}

std::string WaylandHost::LockDisplay() { return display_->LockDisplay(); }

const Rect& WaylandHost::Size() {
    if (window_) return size_;
    const Output* output = display_->Monitors().Find(shown_.Show);
    if (output == nullptr) {
        // Gone since it was chosen: the one the outputs now give.
        ChooseOutput();
        output = display_->Monitors().Find(shown_.Show);
    }
    window_ = std::make_unique<FullScreenWindow>(*display_, output->Proxy);
    // Looked up again: the wait for the window's size ran the listeners.
    output = display_->Monitors().Find(shown_.Show);
    if (output == nullptr) {
        restart_ = true;
        throw ShowTerminated{ShowEnd::Resized};
    }
    scale_ = output->Scale;
    // The window's size in the surface's units; where the compositor leaves
    // it to the window, the output's.
    int width = window_->Width(), height = window_->Height();
    if (width <= 0 || height <= 0) {
        width = output->Width / scale_;
        height = output->Height / scale_;
    }
    unitsWide_ = width;
    unitsHigh_ = height;
    size_ = {0, 0, width * scale_, height * scale_};
    wl_surface_set_buffer_scale(window_->Surface(), scale_);
    // What is followed from now on is the output as the show started on it.
    for (const Monitor& m : display_->Monitors().AsMonitors()) {
        if (m.Id == shown_.Show) shown_.Area = m.Area;
    }
    shown_.Scale = scale_;
    return size_;
}

void WaylandHost::ShowStarting() {
    DesktopHost::ShowStarting();
    display_->Input().Events().clear();
    following_ = false;
    if (!restart_) return;
    // The show starts again in a window made anew on the output it now
    // goes on, at that output's size; the covers the outputs still ask for
    // stay, and the pointer stays hidden and the lock held in between.
    restart_ = false;
    DropWindow();
    ChooseOutput();
}

void WaylandHost::MaximiseWindow() {
    if (!presenter_) {
        const Rect& size = Size();
        surface_ = std::make_unique<ShmSurface>(display_->Offered().Shm, window_->Surface(),
                                                display_->Offered().CompositorVersion >= 4);
        presenter_ = std::make_unique<ShmPresenter>(*surface_, size.Width(), size.Height());
        surface_->Tell(presenter_.get());
        Presenting()->SetPresenter(presenter_.get());
    }
    ScreenRaster().Resize(size_.Width(), size_.Height());
}

void WaylandHost::FollowOutputs() {
    const Outputs& outputs = display_->Monitors();
    changesSeen_ = outputs.Changes();
    shown_.Covered.clear();
    for (const auto& [name, cover] : covers_) shown_.Covered.push_back(name);
    const MonitorsFollowed followed = FollowMonitors(shown_, outputs.AsMonitors());
    for (std::uint32_t name : followed.Uncover) {
        std::erase_if(covers_, [name](const auto& cover) { return cover.first == name; });
    }
    for (std::uint32_t name : followed.Cover) {
        const Output* output = outputs.Find(name);
        covers_.emplace_back(
            name, FullScreenWindow::Cover(*display_, output->Proxy, output->Width / output->Scale,
                                          output->Height / output->Scale));
    }
    if (!display_->Flush()) QueryUnload(AppWindows);
    if (followed.NoneLeft) {
        // Nothing left to show on, as when the compositor goes.
        QueryUnload(AppWindows);
    } else if (followed.Restart || WindowResized()) {
        restart_ = true;
        throw ShowTerminated{ShowEnd::Resized};
    }
}

void WaylandHost::ShowForm() {
    if (!window_) return;
    following_ = true;
    FollowOutputs();
    idle_ = std::make_unique<IdleInhibit>(display_->Offered().IdleInhibit, window_->Surface());
    const std::string bus = RunningSessionBusAddress();
    if (AsksSessionForIdle(idle_->Held(), bus, sessionIdle_ != nullptr)) {
        sessionIdle_ = std::make_unique<SessionIdleInhibit>(bus);
    }
    // The first commit of a buffer maps the window.
    Presenting()->Shown();
    display_->Flush();
}

std::int32_t WaylandHost::GetDeviceCaps(Surface, int index) {
    // Buffers of 24-bit colour in 32-bit pixels.
    return index == BITSPIXEL ? 24 : 0;
}

void WaylandHost::ShowPointer(bool shown) {
    display_->Input().HidePointer(!shown);
    display_->Flush();
}

std::int32_t WaylandHost::SetCursorPos(int x, int y) {
    if (!window_) return 0;
    return HintPointerAt(*display_, display_->Offered().PointerConstraints,
                         display_->Input().Pointer(), window_->Surface(),
                         static_cast<double>(x) / scale_, static_cast<double>(y) / scale_)
               ? 1
               : 0;
}

std::int32_t WaylandHost::SetWindowPos(Surface window, std::int32_t, int, int, int, int, unsigned) {
    // A full-screen window is above every other on its output already.
    return window == Surface::Window && window_ ? 1 : 0;
}

int WaylandHost::Fd() { return display_->Fd(); }

void WaylandHost::Flush() {
    if (!display_->Flush()) QueryUnload(AppWindows);
}

void WaylandHost::FlushFrames() {
    if (presenter_ && presenter_->FlushDue()) presenter_->Flush(Screen());
}

bool WaylandHost::Pending() {
    // Events already read wait in libwayland's queue, where no poll sees them.
    if (wl_display_dispatch_pending(display_->Display()) < 0) QueryUnload(AppWindows);
    FlushFrames();
    return !display_->Input().Events().empty() || CloseAsked() || OutputsChanged();
}

bool WaylandHost::Read() {
    // A compositor gone ends the show as a request to close does.
    if (!display_->ReadWhatCame()) QueryUnload(AppWindows);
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
        if (form == nullptr) continue;
        if (event.What == ShowInput::Click) {
            form->Form_Click();
        } else if (event.What == ShowInput::Key) {
            form->Form_KeyDown(event.KeyCode, event.Shift);
        }
    }
    return came;
}

double WaylandHost::AnswersDue() {
    if (!surface_ || !surface_->FramePending()) return 0;
    return std::max(0.0, surface_->CommittedAt() + Waits().Frame() - MonotonicNow());
}

std::optional<double> WaylandHost::FrameAwaitedSince() {
    if (!surface_ || !surface_->FramePending()) return std::nullopt;
    return surface_->CommittedAt();
}

bool WaylandHost::CloseAsked() const {
    return (window_ && window_->CloseAsked()) ||
           std::any_of(covers_.begin(), covers_.end(),
                       [](const auto& c) { return c.second->CloseAsked(); });
}

bool WaylandHost::OutputsChanged() const {
    return following_ && (display_->Monitors().Changes() != changesSeen_ || WindowResized());
}

bool WaylandHost::WindowResized() const {
    return window_ && window_->Width() > 0 && window_->Height() > 0 &&
           (window_->Width() != unitsWide_ || window_->Height() != unitsHigh_);
}

}  // namespace zarvo
