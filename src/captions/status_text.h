#pragma once

#include <string>

#include "host/host.h"

namespace zarvo {

// The status line for the given moment after the given time watched, e.g.
// "* ZARVO-2 * 05-13-1998 PM 1:08 * Spend 188 minutes *".
std::string StatusText(const LocalTime& now, double secondsWatched);

}  // namespace zarvo
