// The layer-shell role, as screen savers and lockers on wlroots' compositors
// and KDE use it: the whole output (every edge anchored, size left to the
// compositor), pushing nothing aside (exclusive zone -1: panels' zones are
// not kept clear of it), on the overlay layer above every window, full-screen
// ones and panels included, or on the background layer below them all.
// Lowered, an overlay surface goes to the top layer: still above every
// window, below what else is on the overlay (a locker's surface).
#include <wayland-client.h>

#include "host/wayland/display.h"
#include "host/wayland/shell_role.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace zarvo {

namespace {

class LayerSurface final : public ShellRole {
public:
    LayerSurface(WaylandDisplay& display, wl_surface* surface, wl_output* output, bool overlay,
                 bool keyboard) {
        static constexpr zwlr_layer_surface_v1_listener kListener = {LayerConfigure, Closed};
        layer_ = zwlr_layer_shell_v1_get_layer_surface(
            display.Offered().LayerShell, surface, output,
            overlay ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY : ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND,
            "zarvo");
        overlay_ = overlay;
        canMove_ = zwlr_layer_surface_v1_get_version(layer_) >=
                   ZWLR_LAYER_SURFACE_V1_SET_LAYER_SINCE_VERSION;
        zwlr_layer_surface_v1_add_listener(layer_, &kListener, this);
        zwlr_layer_surface_v1_set_anchor(
            layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                        ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        zwlr_layer_surface_v1_set_size(layer_, 0, 0);
        zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
        zwlr_layer_surface_v1_set_keyboard_interactivity(
            layer_, keyboard ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE
                             : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    }
    ~LayerSurface() override { zwlr_layer_surface_v1_destroy(layer_); }

    void Lower(bool lowered) override {
        if (!overlay_ || !canMove_) return;
        zwlr_layer_surface_v1_set_layer(
            layer_, lowered ? ZWLR_LAYER_SHELL_V1_LAYER_TOP : ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY);
    }

private:
    static void LayerConfigure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial,
                               std::uint32_t width, std::uint32_t height) {
        auto* self = static_cast<LayerSurface*>(data);
        zwlr_layer_surface_v1_ack_configure(layer, serial);
        self->Configure(static_cast<int>(width), static_cast<int>(height));
        self->Acknowledged();
    }
    static void Closed(void* data, zwlr_layer_surface_v1*) {
        static_cast<LayerSurface*>(data)->gone_ = true;
    }

    zwlr_layer_surface_v1* layer_ = nullptr;
    bool overlay_ = false;
    bool canMove_ = false;  // the layer-shell's version 2 on
};

}  // namespace

std::unique_ptr<ShellRole> MakeLayerSurface(WaylandDisplay& display, wl_surface* surface,
                                            wl_output* output, bool overlay, bool keyboard) {
    return std::make_unique<LayerSurface>(display, surface, output, overlay, keyboard);
}

}  // namespace zarvo
