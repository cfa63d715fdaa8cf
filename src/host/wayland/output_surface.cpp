/*
 * Sets up one wl_surface with its shell role and carries it through configuring, scaling,
 * presenting and teardown. Both factories run the same constructor, which ends in a commit with no
 * buffer; the show then waits for its configure, while a cover returns at once and paints itself
 * from the configure callback. The show's buffers come later, through Presenter(), and can be
 * dropped and made again while the surface and its role stay.
 */
#include "host/wayland/output_surface.h"

#include <wayland-client.h>

#include "fractional-scale-v1-client-protocol.h"
#include "host/desktop/clock.h"
#include "host/host.h"
#include "host/wayland/display.h"
#include "host/wayland/shell_role.h"
#include "host/wayland/shm_buffers.h"
#include "host/wayland/shm_presenter.h"
#include "viewporter-client-protocol.h"

namespace zarvo {

namespace {

// The listener's data is the address of preferred_ itself, not the OutputSurface, so the value
// lands there with no further step: 180 stands for a scale of 1.5.
void PreferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
    *static_cast<int*>(data) = static_cast<int>(scale);
}
constexpr wp_fractional_scale_v1_listener kFractionListener = {PreferredScale};

}  // namespace

std::unique_ptr<OutputSurface> OutputSurface::ForShow(WaylandDisplay& display, SurfaceRole role,
                                                      const Output& output, bool keyboard) {
    std::unique_ptr<OutputSurface> made(new OutputSurface(display, role, output, keyboard, false));
    // The compositor answers the first commit with a configure before it
    // answers a roundtrip; one more is allowed for, both within the one wait.
    const double until = MonotonicNow() + DisplayAnswerSeconds;
    // Both roundtrips draw on one deadline: what the first uses up, the second no longer has. The
    // surface is returned even if no configure came, so Role().Configured() tells the two outcomes
    // apart.
    for (int i = 0; i < 2 && !made->role_->Configured(); ++i) {
        if (!display.Roundtrip(until - MonotonicNow())) break;
    }
    return made;
}

std::unique_ptr<OutputSurface> OutputSurface::Cover(WaylandDisplay& display, SurfaceRole role,
                                                    const Output& output) {
    return std::unique_ptr<OutputSurface>(new OutputSurface(display, role, output, false, true));
}

OutputSurface::OutputSurface(WaylandDisplay& display, SurfaceRole role, const Output& output,
                             bool keyboard, bool cover)
    : display_(display), kind_(role), cover_(cover) {
    surface_ = wl_compositor_create_surface(display.Offered().Compositor);
    role_ = MakeRole(display, role, surface_, output.Proxy, keyboard);
    const Globals& offered = display.Offered();
    // Both globals are needed, since a fractional size can only be set through a viewport.
    // Otherwise, and for covers, viewport_ stays null and preferred_ stays 0.
    if (!cover_ && offered.FractionalScale != nullptr && offered.Viewporter != nullptr) {
        // Asked before the first commit: the preferred scale may come with
        // the first configure.
        fraction_ =
            wp_fractional_scale_manager_v1_get_fractional_scale(offered.FractionalScale, surface_);
        wp_fractional_scale_v1_add_listener(fraction_, &kFractionListener, &preferred_);
        viewport_ = wp_viewporter_get_viewport(offered.Viewporter, surface_);
    }
    if (cover_) {
        const ScaledSurface units =
            ScaleSurface(0, 0, output.Width, output.Height, output.Scale, 0);
        coverWidth_ = units.UnitsWide;
        coverHeight_ = units.UnitsHigh;
        // Set before the commit below, so that the first configure already finds it.
        role_->OnConfigure([this] { ShowBlack(); });
    }
    // A commit with no buffer asks for the first configure.
    wl_surface_commit(surface_);
}

// The order counts: the presenter refers to the buffers, and the role, viewport and fraction
// objects all belong to the surface, so each goes before what it depends on. Left to the members'
// own destruction, role_ would outlive surface_.
OutputSurface::~OutputSurface() {
    presenter_.reset();
    buffers_.reset();
    role_.reset();
    if (viewport_ != nullptr) wp_viewport_destroy(viewport_);
    if (fraction_ != nullptr) wp_fractional_scale_v1_destroy(fraction_);
    wl_surface_destroy(surface_);
    if (black_ != nullptr) wl_buffer_destroy(black_);
}

// Only pending state is set here: it takes effect with the surface's next commit, together with
// whatever buffer that brings. At a scale of 1.5, a 1920x1080 buffer goes over 1280x720 units.
void OutputSurface::SetScale(const SurfaceScale& scale, int unitsWide, int unitsHigh) {
    wl_surface_set_buffer_scale(surface_, scale.BufferScale());
    if (viewport_ != nullptr) {
        // The buffer's pixels over the surface's units; with no fraction,
        // the buffer scale alone sizes the surface (-1: no destination).
        const bool fractional = scale.Fractional();
        wp_viewport_set_destination(viewport_, fractional ? unitsWide : -1,
                                    fractional ? unitsHigh : -1);
    }
}

void OutputSurface::Lower(bool lowered) {
    role_->Lower(lowered);
    // Once configured, a commit with no buffer keeps the one shown.
    if (role_->Configured()) wl_surface_commit(surface_);
}

// The arguments count only when the presenter is made: a later call with another size gets the
// existing one back, so DropPresenter() has to come first.
ShmPresenter& OutputSurface::Presenter(int width, int height, double releaseWait) {
    if (!presenter_) {
        buffers_ = std::make_unique<ShmSurface>(display_, surface_,
                                                display_.Offered().CompositorVersion >= 4);
        presenter_ = std::make_unique<ShmPresenter>(*buffers_, width, height, releaseWait);
        // The presenter is built on the buffers, so the link back to it can only be set once both
        // exist.
        buffers_->Tell(presenter_.get());
    }
    return *presenter_;
}

void OutputSurface::DropPresenter() {
    presenter_.reset();
    buffers_.reset();
}

// Width and height fall back separately: a configure of 1920x0 on a cover of 1920x1080 gives
// 1920x1080. At an unchanged size the buffer is kept and only the commit is sent; if no buffer
// could be made, black_ stays null and the next configure tries again.
void OutputSurface::ShowBlack() {
    const int width = role_->Width() > 0 ? role_->Width() : coverWidth_;
    const int height = role_->Height() > 0 ? role_->Height() : coverHeight_;
    if (black_ != nullptr && (width != blackWidth_ || height != blackHeight_)) {
        wl_buffer_destroy(black_);
        black_ = nullptr;
    }
    if (black_ == nullptr && width > 0 && height > 0) {
        black_ = BlackBuffer(display_.Offered().Shm, width, height);
        blackWidth_ = width;
        blackHeight_ = height;
        if (black_ != nullptr) {
            wl_surface_attach(surface_, black_, 0, 0);
            wl_surface_damage(surface_, 0, 0, width, height);
        }
    }
    // The configure just acknowledged takes effect with this commit.
    wl_surface_commit(surface_);
}

}  // namespace zarvo
