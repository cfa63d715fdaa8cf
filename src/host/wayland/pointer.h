// The pointer put back where the show asks at its close. A Wayland client
// cannot move the pointer; it can lock it over its own surface and say where
// it would like it to be once let go (pointer constraints' cursor-position
// hint), which compositors such as sway honour as they unlock it.
#pragma once

struct wl_pointer;
struct wl_surface;
struct zwp_pointer_constraints_v1;

namespace zarvo {

class WaylandDisplay;

// Locks the pointer over surface, hints (x, y) in the surface's units and
// lets it go again. True when the compositor locked it, so that the hint
// could count; false when it offers no constraints, or the pointer is not
// over that surface.
bool HintPointerAt(WaylandDisplay& display, zwp_pointer_constraints_v1* constraints,
                   wl_pointer* pointer, wl_surface* surface, double x, double y);

}  // namespace zarvo
