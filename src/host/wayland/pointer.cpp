#include "host/wayland/pointer.h"

#include <wayland-client.h>

#include "host/wayland/display.h"
#include "pointer-constraints-unstable-v1-client-protocol.h"

namespace zarvo {

namespace {

// How long the close waits for the compositor to lock the pointer: the
// process ends right after.
constexpr double kLockWait = 0.5;

void Locked(void* data, zwp_locked_pointer_v1*) { *static_cast<int*>(data) = 1; }
void Unlocked(void* data, zwp_locked_pointer_v1*) { *static_cast<int*>(data) = -1; }

}  // namespace

bool HintPointerAt(WaylandDisplay& display, zwp_pointer_constraints_v1* constraints,
                   wl_pointer* pointer, wl_surface* surface, double x, double y) {
    static constexpr zwp_locked_pointer_v1_listener kListener = {Locked, Unlocked};
    if (constraints == nullptr || pointer == nullptr || surface == nullptr) return false;
    zwp_locked_pointer_v1* lock = zwp_pointer_constraints_v1_lock_pointer(
        constraints, surface, pointer, nullptr, ZWP_POINTER_CONSTRAINTS_V1_LIFETIME_ONESHOT);
    int state = 0;
    zwp_locked_pointer_v1_add_listener(lock, &kListener, &state);
    // A lock is granted, if at all, as the compositor handles the request.
    for (int i = 0; i < 2 && state == 0; ++i) {
        if (!display.Roundtrip(kLockWait)) break;
    }
    const bool locked = state == 1;
    if (locked) {
        zwp_locked_pointer_v1_set_cursor_position_hint(lock, wl_fixed_from_double(x),
                                                       wl_fixed_from_double(y));
        // The hint is the surface's state: it counts from its next commit.
        wl_surface_commit(surface);
    }
    zwp_locked_pointer_v1_destroy(lock);
    display.Roundtrip(kLockWait);
    return locked;
}

}  // namespace zarvo
