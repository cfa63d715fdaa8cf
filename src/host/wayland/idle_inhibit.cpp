/*
 * Asks the compositor for an idle inhibitor on one surface and holds it until destruction; given a
 * null manager or surface, it holds nothing.
 */
#include "host/wayland/idle_inhibit.h"

#include <wayland-client.h>

#include "idle-inhibit-unstable-v1-client-protocol.h"

namespace zarvo {

IdleInhibit::IdleInhibit(zwp_idle_inhibit_manager_v1* manager, wl_surface* surface) {
    if (manager != nullptr && surface != nullptr) {
        inhibitor_ = zwp_idle_inhibit_manager_v1_create_inhibitor(manager, surface);
    }
}

IdleInhibit::~IdleInhibit() {
    if (inhibitor_ != nullptr) zwp_idle_inhibitor_v1_destroy(inhibitor_);
}

}  // namespace zarvo
