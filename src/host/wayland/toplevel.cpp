/*
 * Gives a surface the xdg toplevel role, full screen on the output asked for, and picks the maker
 * for each SurfaceRole. The compositor sends the size first and then a closing surface configure;
 * the listeners store the one and acknowledge the other, through the state kept in ShellRole.
 */
#include "host/wayland/toplevel.h"

#include <wayland-client.h>

#include "host/wayland/display.h"
#include "xdg-shell-client-protocol.h"

namespace zarvo {

namespace {

class FullScreenToplevel final : public ShellRole {
public:
    FullScreenToplevel(WaylandDisplay& display, wl_surface* surface, wl_output* output) {
        // Static because libwayland keeps the pointer to a listener rather than a copy.
        static constexpr xdg_toplevel_listener kToplevelListener = {ToplevelConfigure, Close,
                                                                    ConfigureBounds, Capabilities};
        static constexpr xdg_surface_listener kSurfaceListener = {SurfaceConfigure};
        xdgSurface_ = xdg_wm_base_get_xdg_surface(display.Offered().Shell, surface);
        xdg_surface_add_listener(xdgSurface_, &kSurfaceListener, this);
        toplevel_ = xdg_surface_get_toplevel(xdgSurface_);
        xdg_toplevel_add_listener(toplevel_, &kToplevelListener, this);
        xdg_toplevel_set_title(toplevel_, "zarvo");
        xdg_toplevel_set_app_id(toplevel_, "zarvo");
        // Nothing is committed here: the first configure comes only after the surface is committed
        // with no buffer attached.
        xdg_toplevel_set_fullscreen(toplevel_, output);
    }
    ~FullScreenToplevel() override {
        // xdg-shell requires the toplevel to be destroyed before the xdg_surface it was made from.
        xdg_toplevel_destroy(toplevel_);
        xdg_surface_destroy(xdgSurface_);
    }

private:
    // Only records the size, 0 x 0 when the client may choose; it takes effect with the
    // SurfaceConfigure that ends the sequence.
    static void ToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width,
                                  std::int32_t height, wl_array*) {
        static_cast<FullScreenToplevel*>(data)->Configure(width, height);
    }
    static void Close(void* data, xdg_toplevel*) {
        // Just a flag: the role stays in place until its owner acts on CloseAsked.
        static_cast<FullScreenToplevel*>(data)->closeAsked_ = true;
    }
    // Of later versions of xdg-shell than the one bound: never sent.
    static void ConfigureBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
    static void Capabilities(void*, xdg_toplevel*, wl_array*) {}
    static void SurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
        // Acknowledged first, since the OnConfigure callback run next may commit a buffer, which
        // must follow the acknowledgement.
        xdg_surface_ack_configure(surface, serial);
        static_cast<FullScreenToplevel*>(data)->Acknowledged();
    }

    xdg_surface* xdgSurface_ = nullptr;
    xdg_toplevel* toplevel_ = nullptr;
};

}  // namespace

std::unique_ptr<ShellRole> MakeFullScreenToplevel(WaylandDisplay& display, wl_surface* surface,
                                                  wl_output* output) {
    return std::make_unique<FullScreenToplevel>(display, surface, output);
}

std::unique_ptr<ShellRole> MakeRole(WaylandDisplay& display, SurfaceRole role, wl_surface* surface,
                                    wl_output* output, bool keyboard) {
    switch (role) {
        case SurfaceRole::FullScreen:
            return MakeFullScreenToplevel(display, surface, output);
        case SurfaceRole::Overlay:
            return MakeLayerSurface(display, surface, output, true, keyboard);
        case SurfaceRole::Background:
            // Background leaves the switch for the final return, which ignores keyboard: that
            // layer is never given it.
            break;
    }
    return MakeLayerSurface(display, surface, output, false, false);
}

}  // namespace zarvo
