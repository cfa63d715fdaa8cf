/*
 * Speaks to the compositor over one libwayland connection and holds the globals it binds there.
 * Connect only wraps the socket; Describe must follow, since it fetches the registry, and Global
 * then binds what is announced into globals_, outputs_ and input_. Listeners run inside
 * ReadWhatCame, which WaitFor calls between polls, and Roundtrip is a WaitFor that ends when a
 * sync callback fires. A failure comes back as false, and Broken turns libwayland's error state
 * and the last logged line into the reason.
 */
#include "host/wayland/display.h"

#include <poll.h>
#include <stdlib.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "fractional-scale-v1-client-protocol.h"
#include "host/compositor_socket.h"
#include "host/desktop/clock.h"
#include "host/desktop/single_copy_lock.h"
#include "host/host.h"
#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "pointer-constraints-unstable-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace zarvo {

namespace {

// libwayland writes its complaints to stderr itself; the program says in
// one line of its own what went wrong, with the last of them where it tells
// more than libwayland keeps (a protocol error's message).
std::string lastLogged;
// Each message replaces the one before; vsnprintf cuts one longer than 511 characters and still
// ends it with a null.
void KeepLast(const char* format, va_list args) {
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    lastLogged = line;
}

// A compositor may take a client that leaves its pings unanswered for hung.
void Ping(void*, xdg_wm_base* shell, std::uint32_t serial) { xdg_wm_base_pong(shell, serial); }
constexpr xdg_wm_base_listener kShellListener = {Ping};

// data is the done flag in Roundtrip's own frame, so the callback must not outlive that call.
void SyncDone(void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }
constexpr wl_callback_listener kSyncListener = {SyncDone};

// Binds at the lower of the two versions: more than offered is a protocol error, and more than
// wanted could bring events the listeners have no entry for. Offered 6 and wanted 4 binds 4;
// offered 3 binds 3.
template <typename T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface,
        std::uint32_t offered, std::uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

}  // namespace

std::unique_ptr<WaylandDisplay> WaylandDisplay::Connect(int fd, std::string name,
                                                        std::string shown) {
    // Set before the connection is made, so that a complaint about making it is kept too.
    wl_log_set_handler_client(KeepLast);
    // Closes fd when it fails.
    wl_display* display = wl_display_connect_to_fd(fd);
    if (display == nullptr) {
        throw HostUnavailable(shown + " cannot be spoken to: " + std::strerror(errno));
    }
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<WaylandDisplay>(
        new WaylandDisplay(display, std::move(name), std::move(shown)));
}

WaylandDisplay::WaylandDisplay(wl_display* display, std::string name, std::string shown)
    : display_(display), name_(std::move(name)), shown_(std::move(shown)) {}

WaylandDisplay::~WaylandDisplay() {
    outputs_.Clear();  // before the connection they belong to goes
    if (globals_.Viewporter != nullptr) wp_viewporter_destroy(globals_.Viewporter);
    if (globals_.FractionalScale != nullptr)
        wp_fractional_scale_manager_v1_destroy(globals_.FractionalScale);
    if (globals_.PointerConstraints != nullptr)
        zwp_pointer_constraints_v1_destroy(globals_.PointerConstraints);
    if (globals_.IdleInhibit != nullptr) zwp_idle_inhibit_manager_v1_destroy(globals_.IdleInhibit);
    // Reset by hand: left to the member's own destruction, its proxies would be destroyed after
    // wl_display_disconnect.
    input_.reset();
    if (globals_.LayerShell != nullptr) {
        // Its destructor request came with version 3.
        if (globals_.LayerShellVersion >= 3) {
            zwlr_layer_shell_v1_destroy(globals_.LayerShell);
        } else {
            // Frees the client's side alone, since a compositor at an older version knows no such
            // request.
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(globals_.LayerShell));
        }
    }
    if (globals_.Shell != nullptr) xdg_wm_base_destroy(globals_.Shell);
    if (globals_.Shm != nullptr) wl_shm_destroy(globals_.Shm);
    if (globals_.Compositor != nullptr) wl_compositor_destroy(globals_.Compositor);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    // The destroy requests above are only queued until something sends them.
    wl_display_flush(display_);
    wl_display_disconnect(display_);
}

// Runs for each global announced, those that come after Describe included. Where globals_ has one
// pointer for a kind, the null check keeps the first, so that a second cannot overwrite a bound
// proxy and leak it. Outputs are added one and all, each under the registry name that GlobalRemove
// is later given.
void WaylandDisplay::Global(void* data, wl_registry* registry, std::uint32_t name,
                            const char* interface, std::uint32_t version) {
    auto* self = static_cast<WaylandDisplay*>(data);
    Globals& g = self->globals_;
    const std::string_view what = interface;
    if (what == wl_compositor_interface.name && g.Compositor == nullptr) {
        // Damage in buffer pixels needs version 4.
        g.CompositorVersion = std::min(version, 4u);
        g.Compositor = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
    } else if (what == wl_shm_interface.name && g.Shm == nullptr) {
        g.Shm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
    } else if (what == xdg_wm_base_interface.name && g.Shell == nullptr) {
        g.Shell = Bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, 1);
        xdg_wm_base_add_listener(g.Shell, &kShellListener, nullptr);
    } else if (what == zwlr_layer_shell_v1_interface.name && g.LayerShell == nullptr) {
        g.LayerShellVersion = std::min(version, 4u);
        g.LayerShell =
            Bind<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface, version, 4);
    } else if (what == wl_seat_interface.name && !self->input_->Bound()) {
        // Listen makes Bound() true, so later seats are passed over.
        self->input_->Listen(Bind<wl_seat>(registry, name, &wl_seat_interface, version, 5),
                             std::min(version, 5u));
    } else if (what == wl_output_interface.name) {
        // Version 2 tells the scale, and when a description is complete;
        // 4 its name, where xdg-output does not.
        self->outputs_.Add(Bind<wl_output>(registry, name, &wl_output_interface, version, 4), name);
    } else if (what == zxdg_output_manager_v1_interface.name) {
        // Version 3 closes what it says of an output with wl_output's "done".
        self->outputs_.Place(Bind<zxdg_output_manager_v1>(
            registry, name, &zxdg_output_manager_v1_interface, version, 3));
    } else if (what == zwp_idle_inhibit_manager_v1_interface.name && g.IdleInhibit == nullptr) {
        g.IdleInhibit = Bind<zwp_idle_inhibit_manager_v1>(
            registry, name, &zwp_idle_inhibit_manager_v1_interface, version, 1);
    } else if (what == zwp_pointer_constraints_v1_interface.name &&
               g.PointerConstraints == nullptr) {
        g.PointerConstraints = Bind<zwp_pointer_constraints_v1>(
            registry, name, &zwp_pointer_constraints_v1_interface, version, 1);
    } else if (what == wp_fractional_scale_manager_v1_interface.name &&
               g.FractionalScale == nullptr) {
        g.FractionalScale = Bind<wp_fractional_scale_manager_v1>(
            registry, name, &wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (what == wp_viewporter_interface.name && g.Viewporter == nullptr) {
        g.Viewporter = Bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
    }
}

// Only outputs_ hears of a removal; the pointers in globals_ stay as they were bound, whatever
// name goes.
void WaylandDisplay::GlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    static_cast<WaylandDisplay*>(data)->outputs_.Remove(name);
}

void WaylandDisplay::Describe() {
    static constexpr wl_registry_listener kRegistryListener = {Global, GlobalRemove};
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    const std::string& shown = shown_;
    // The globals, then what the outputs say of themselves once bound: both
    // within the one wait.
    const double until = MonotonicNow() + DisplayAnswerSeconds;
    // The first pass brings the registry's globals, which Global binds as they come; the second
    // brings the events those new objects send in answer. Both share until, so a first pass that
    // takes 2 s leaves the second 2 s less.
    for (int pass = 0; pass < 2; ++pass) {
        if (!Roundtrip(until - MonotonicNow())) {
            // Roundtrip is false both for a broken connection and for time run out; Broken is
            // empty for the latter.
            const std::string broken = Broken();
            if (!broken.empty()) throw HostUnavailable(shown + " " + broken);
            throw HostUnavailable(shown + " did not answer within " +
                                  std::to_string(DisplayAnswerSeconds) + " s");
        }
    }
    // Either shell will do, so the shell counts as missing only when both are; the first gap found
    // is the one named.
    const char* missing = globals_.Compositor == nullptr ? "wl_compositor"
                          : globals_.Shm == nullptr      ? "wl_shm"
                          : globals_.Shell == nullptr && globals_.LayerShell == nullptr
                              ? "xdg_wm_base (xdg-shell) nor zwlr_layer_shell_v1 (layer-shell)"
                              : nullptr;
    if (missing != nullptr) {
        throw HostUnavailable(shown + " offers no " + missing);
    }
    if (outputs_.ShowOutput() == nullptr) {
        throw HostUnavailable(shown + " has no output to show on");
    }
}

std::string WaylandDisplay::Broken() const {
    const int error = wl_display_get_error(display_);
    if (error == 0) return {};
    // A protocol error on wl_display itself sets an errno of its own
    // (EINVAL for an invalid object, say); one on an object since destroyed
    // names no interface.
    const wl_interface* interface = nullptr;
    std::uint32_t id = 0;
    const std::uint32_t code = wl_display_get_protocol_error(display_, &interface, &id);
    // That leaves an error with neither an interface nor EPROTO as the connection's own, such as
    // ECONNRESET.
    if (interface == nullptr && error != EPROTO) return BrokenConnectionWhy(error);
    return ProtocolErrorWhy(interface != nullptr ? interface->name : nullptr, id, code, lastLogged);
}

std::string WaylandDisplay::LockDisplay() const {
    return name_.empty() ? HandedWaylandLockDisplay(wl_display_get_fd(display_))
                         : WaylandLockDisplay(name_);
}

int WaylandDisplay::Fd() const { return wl_display_get_fd(display_); }

// When the flush itself fails, errno is left as it was for WaitFor, which tells a closed
// connection by EPIPE.
bool WaylandDisplay::Flush() {
    while (wl_display_flush(display_) < 0) {
        if (errno != EAGAIN) return false;
        // The socket is full: wait until the compositor has read some of it.
        pollfd out{Fd(), POLLOUT, 0};
        // A whole second without room in the socket counts as failure.
        if (poll(&out, 1, 1000) <= 0) return false;
    }
    return wl_display_get_error(display_) == 0;
}

bool WaylandDisplay::ReadWhatCame() {
    // prepare_read refuses while events are still queued, so they are dispatched until it agrees.
    // From then on the read must be either done or cancelled, or another reader of this display
    // would wait on it.
    while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0) return false;
    }
    pollfd in{Fd(), POLLIN, 0};
    // A hang-up makes poll positive too, so the read is what finds a closed connection.
    if (poll(&in, 1, 0) > 0) {
        if (wl_display_read_events(display_) < 0) return false;
    } else {
        wl_display_cancel_read(display_);
    }
    if (wl_display_dispatch_pending(display_) < 0) return false;
    return wl_display_get_error(display_) == 0;
}

bool WaylandDisplay::Roundtrip(double seconds) {
    bool done = false;
    wl_callback* sync = wl_display_sync(display_);
    wl_callback_add_listener(sync, &kSyncListener, &done);
    WaitFor([&done] { return done; }, seconds);
    // Destroyed even when the wait ran out: a late answer would otherwise write to done after this
    // frame is gone.
    wl_callback_destroy(sync);
    return done;
}

// The result is done() itself, so it is true even if the connection broke just after the condition
// was met. With seconds at 0 or below, as Describe's second pass may give, it still sends but
// reads nothing.
bool WaylandDisplay::WaitFor(const std::function<bool()>& done, double seconds) {
    const double until = MonotonicNow() + seconds;
    // A compositor that sends a protocol error closes the connection after
    // it, which a write can find first: what it sent is read all the same.
    bool closed = false;
    const auto send = [&] {
        if (closed || Flush()) return true;
        // EPIPE with no error kept yet passes as success: sending stops, and reading goes on until
        // ReadWhatCame meets the protocol error or the end of the stream.
        closed = errno == EPIPE && wl_display_get_error(display_) == 0;
        return closed;
    };
    bool ok = send();
    while (ok && !done()) {
        const double left = until - MonotonicNow();
        if (left <= 0) break;
        pollfd in{Fd(), POLLIN, 0};
        // At least 1 ms: 0.0004 s left would be cut to 0, and poll would spin.
        const int ready = poll(&in, 1, std::max(1, static_cast<int>(left * 1000)));
        if (ready < 0 && errno != EINTR) break;
        // A poll that was interrupted or ran out comes here too; ReadWhatCame does not wait, so it
        // just finds nothing new.
        ok = ReadWhatCame() && send();
    }
    return done();
}

}  // namespace zarvo
