// The connection to the Wayland compositor and the globals the show needs of
// it: the compositor, shared memory, xdg-shell or layer-shell, the outputs, a
// seat, and where it offers them, idle inhibition, pointer constraints,
// fractional scales and viewports.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/wayland/input.h"
#include "host/wayland/outputs.h"

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_shm;
struct wl_seat;
struct xdg_wm_base;
struct zwp_idle_inhibit_manager_v1;
struct zwp_pointer_constraints_v1;
struct zwlr_layer_shell_v1;
struct wp_fractional_scale_manager_v1;
struct wp_viewporter;

namespace zarvo {

struct Globals {
    wl_compositor* Compositor = nullptr;
    std::uint32_t CompositorVersion = 0;
    wl_shm* Shm = nullptr;
    xdg_wm_base* Shell = nullptr;
    zwlr_layer_shell_v1* LayerShell = nullptr;
    std::uint32_t LayerShellVersion = 0;
    zwp_idle_inhibit_manager_v1* IdleInhibit = nullptr;
    zwp_pointer_constraints_v1* PointerConstraints = nullptr;
    // Together, where both are offered, they draw a surface at a fraction
    // of a scale.
    wp_fractional_scale_manager_v1* FractionalScale = nullptr;
    wp_viewporter* Viewporter = nullptr;
};

class WaylandDisplay {
public:
    // The connection over fd, a socket connected to the compositor (see
    // ReachCompositor), which it then owns; name is $WAYLAND_DISPLAY as
    // given, empty for a connection handed down ($WAYLAND_SOCKET, which
    // libwayland too puts first), shown how messages name the compositor.
    // Throws HostUnavailable when libwayland cannot take it. libwayland's
    // own messages are kept off stderr.
    static std::unique_ptr<WaylandDisplay> Connect(int fd, std::string name, std::string shown);
    ~WaylandDisplay();
    WaylandDisplay(const WaylandDisplay&) = delete;
    WaylandDisplay& operator=(const WaylandDisplay&) = delete;

    // Learns the globals and the outputs; throws HostUnavailable, with one
    // line of printable text, when the compositor does not answer within
    // DisplayAnswerSeconds, ends the connection (closes it, or sends a
    // protocol error) or lacks what the show needs (a shell: xdg-shell or
    // layer-shell).
    void Describe();

    wl_display* Display() const { return display_; }
    const Globals& Offered() const { return globals_; }
    const Outputs& Monitors() const { return outputs_; }
    // The first seat announced: its keyboard and pointer, listened to from
    // the moment it is bound, so that nothing it says first is missed.
    SeatInput& Input() { return *input_; }
    // $WAYLAND_DISPLAY as given; empty where the connection was handed down.
    const std::string& Name() const { return name_; }
    // The compositor as the program's messages name it, however it was reached.
    const std::string& Shown() const { return shown_; }
    // The single-copy lock's display: the compositor's socket, whatever way
    // $WAYLAND_DISPLAY names it; for a connection handed down, the process
    // at its other end (HandedWaylandLockDisplay).
    std::string LockDisplay() const;

    int Fd() const;
    // Sends what was asked; false once the connection is broken.
    bool Flush();
    // Reads what has come without waiting, and runs the listeners; false
    // once the connection is broken.
    bool ReadWhatCame();
    // Waits up to seconds for the compositor to have handled everything
    // asked so far, running the listeners meanwhile.
    bool Roundtrip(double seconds);
    // Sends what was asked and reads what comes, running the listeners, up
    // to seconds or until done() holds; false when it does not.
    bool WaitFor(const std::function<bool()>& done, double seconds);
    // Why the connection is broken, for after the compositor's name in a
    // message; empty while it is not.
    std::string Broken() const;

private:
    WaylandDisplay(wl_display* display, std::string name, std::string shown);
    static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
    static void GlobalRemove(void* data, wl_registry* registry, std::uint32_t name);

    wl_display* display_;
    std::string name_;
    std::string shown_;
    wl_registry* registry_ = nullptr;
    Globals globals_;
    Outputs outputs_;
    std::unique_ptr<SeatInput> input_ = std::make_unique<SeatInput>();
};

}  // namespace zarvo
