#include "host/wayland/wayland_host.h"

#include <wayland-client.h>

#include <algorithm>

#include "host/desktop/session_bus.h"
#include "host/desktop/session_idle_inhibit.h"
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
    output_ = display_->Monitors().ShowOutput();
    scale_ = output_->Scale;
    StartPumping(*this);
    const int refresh = output_->RefreshMillihertz;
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

std::string WaylandHost::LockDisplay() { return display_->LockDisplay(); }

const Rect& WaylandHost::Size() {
    if (window_) return size_;
    window_ = std::make_unique<FullScreenWindow>(*display_, output_->Proxy);
    // The window's size in the surface's units; where the compositor leaves
    // it to the window, the output's.
    int width = window_->Width(), height = window_->Height();
    if (width <= 0 || height <= 0) {
        width = output_->Width / scale_;
        height = output_->Height / scale_;
    }
    size_ = {0, 0, width * scale_, height * scale_};
    wl_surface_set_buffer_scale(window_->Surface(), scale_);
    return size_;
}

void WaylandHost::ShowStarting() {
    DesktopHost::ShowStarting();
    display_->Input().Events().clear();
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

void WaylandHost::CoverOtherOutputs() {
    for (const auto& output : display_->Monitors().All()) {
        if (output.get() == output_ || output->Width <= 0 || output->Height <= 0) continue;
        auto cover = std::make_unique<FullScreenWindow>(*display_, output->Proxy);
        const int scale = std::max(1, output->Scale);
        const int width = cover->Width() > 0 ? cover->Width() : output->Width / scale;
        const int height = cover->Height() > 0 ? cover->Height() : output->Height / scale;
        cover->ShowBlack(width, height);
        covers_.push_back(std::move(cover));
    }
}

void WaylandHost::ShowForm() {
    if (!window_) return;
    CoverOtherOutputs();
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
    return !display_->Input().Events().empty() || CloseAsked();
}

bool WaylandHost::Read() {
    // A compositor gone ends the show as a request to close does.
    if (!display_->ReadWhatCame()) QueryUnload(AppWindows);
    // The compositor called back for a frame or let go of a buffer: what
    // waited for that goes out now.
    FlushFrames();
    if (!display_->Flush()) QueryUnload(AppWindows);
    if (CloseAsked()) QueryUnload(FormControlMenu);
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

bool WaylandHost::CloseAsked() const {
    return (window_ && window_->CloseAsked()) ||
           std::any_of(covers_.begin(), covers_.end(),
                       [](const auto& c) { return c->CloseAsked(); });
}

}  // namespace zarvo
