// The role a surface is given, behind one interface: an xdg toplevel set full
// screen on its output (toplevel.cpp), or a layer-shell surface on the
// overlay or background layer of its output (layer_surface.cpp), anchored to
// every edge and pushing nothing aside. Either way nothing shows until the
// first configure has been acknowledged and a buffer committed after it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "host/run_modes.h"

struct wl_output;
struct wl_surface;

namespace zarvo {

class WaylandDisplay;

class ShellRole {
public:
    virtual ~ShellRole() = default;
    ShellRole(const ShellRole&) = delete;
    ShellRole& operator=(const ShellRole&) = delete;

    // In the surface's units, as the compositor last configured it; 0 where
    // it left the size to the client.
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Configured() const { return configured_; }
    // The compositor asked it to close (a key binding, say).
    bool CloseAsked() const { return closeAsked_; }
    // The compositor took the role away (its output went): nothing shows of
    // it any more.
    bool Gone() const { return gone_; }
    // Runs at each configure, once acknowledged.
    void OnConfigure(std::function<void()> then) { then_ = std::move(then); }
    // Below whatever else is top-most on its output (a locker's surface), or
    // back above it, from the surface's next commit; only the overlay's can.
    virtual void Lower(bool) {}

protected:
    ShellRole() = default;
    void Configure(int width, int height) {
        width_ = width;
        height_ = height;
    }
    void Acknowledged() {
        configured_ = true;
        if (then_) then_();
    }
    bool closeAsked_ = false;
    bool gone_ = false;

private:
    int width_ = 0, height_ = 0;
    bool configured_ = false;
    std::function<void()> then_;
};

// The role on surface, over the whole of output; keyboard: a layer surface
// asks for the keyboard exclusively, else for none (a toplevel has it
// whenever it is focused).
std::unique_ptr<ShellRole> MakeRole(WaylandDisplay& display, SurfaceRole role, wl_surface* surface,
                                    wl_output* output, bool keyboard);

// The two roles' own makers, each in its file.
std::unique_ptr<ShellRole> MakeFullScreenToplevel(WaylandDisplay& display, wl_surface* surface,
                                                  wl_output* output);
std::unique_ptr<ShellRole> MakeLayerSurface(WaylandDisplay& display, wl_surface* surface,
                                            wl_output* output, bool overlay, bool keyboard);

}  // namespace zarvo
