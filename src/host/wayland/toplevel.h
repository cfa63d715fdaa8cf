// The xdg-shell role: a toplevel set full screen on one output, where the
// compositor offers no layer-shell (GNOME's mutter, weston).
#pragma once

#include "host/wayland/shell_role.h"
