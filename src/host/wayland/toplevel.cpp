#include "host/wayland/toplevel.h"

#include <wayland-client.h>

#include "host/host.h"
#include "host/wayland/display.h"
#include "host/wayland/shm_buffers.h"
#include "xdg-shell-client-protocol.h"

namespace zarvo {

void FullScreenWindow::Configure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                                 wl_array*) {
    auto* self = static_cast<FullScreenWindow*>(data);
    self->width_ = width;
    self->height_ = height;
}

namespace {

// Of later versions of xdg-shell than the one bound: never sent.
void ConfigureBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void Capabilities(void*, xdg_toplevel*, wl_array*) {}

}  // namespace

void FullScreenWindow::Close(void* data, xdg_toplevel*) {
    static_cast<FullScreenWindow*>(data)->closeAsked_ = true;
}

void FullScreenWindow::SurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
    // Taken as it comes: a new size for the show's own window is the host's
    // to follow, by starting the show again in a window made anew.
    auto* self = static_cast<FullScreenWindow*>(data);
    xdg_surface_ack_configure(surface, serial);
    self->configured_ = true;
    if (self->cover_) self->ShowBlack();
}

FullScreenWindow::FullScreenWindow(WaylandDisplay& display, wl_output* output)
    : FullScreenWindow(display, output, false) {
    // The compositor answers that commit with a configure before it
    // answers a roundtrip; one more is allowed for.
    for (int i = 0; i < 2 && !configured_; ++i) {
        if (!display_.Roundtrip(DisplayAnswerSeconds)) break;
    }
}

std::unique_ptr<FullScreenWindow> FullScreenWindow::Cover(WaylandDisplay& display,
                                                          wl_output* output, int width,
                                                          int height) {
    std::unique_ptr<FullScreenWindow> cover(new FullScreenWindow(display, output, true));
    cover->coverWidth_ = width;
    cover->coverHeight_ = height;
    return cover;
}

FullScreenWindow::FullScreenWindow(WaylandDisplay& display, wl_output* output, bool cover)
    : display_(display), cover_(cover) {
    static constexpr xdg_toplevel_listener kToplevelListener = {Configure, Close, ConfigureBounds,
                                                                Capabilities};
    static constexpr xdg_surface_listener kSurfaceListener = {SurfaceConfigure};
    const Globals& g = display.Offered();
    surface_ = wl_compositor_create_surface(g.Compositor);
    xdgSurface_ = xdg_wm_base_get_xdg_surface(g.Shell, surface_);
    xdg_surface_add_listener(xdgSurface_, &kSurfaceListener, this);
    toplevel_ = xdg_surface_get_toplevel(xdgSurface_);
    xdg_toplevel_add_listener(toplevel_, &kToplevelListener, this);
    xdg_toplevel_set_title(toplevel_, "zarvo");
    xdg_toplevel_set_app_id(toplevel_, "zarvo");
    xdg_toplevel_set_fullscreen(toplevel_, output);
    // A commit with no buffer asks for the first configure.
    wl_surface_commit(surface_);
}

FullScreenWindow::~FullScreenWindow() {
    if (toplevel_ != nullptr) xdg_toplevel_destroy(toplevel_);
    if (xdgSurface_ != nullptr) xdg_surface_destroy(xdgSurface_);
    if (surface_ != nullptr) wl_surface_destroy(surface_);
    if (black_ != nullptr) wl_buffer_destroy(black_);
}

void FullScreenWindow::ShowBlack() {
    const int width = width_ > 0 ? width_ : coverWidth_;
    const int height = height_ > 0 ? height_ : coverHeight_;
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
