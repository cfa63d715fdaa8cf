// Seconds on the monotonic clock, for the host's own bounded waits (the
// watchdog's deadlines, a connection's, a detaching parent's): unlike the
// show's clock they must not run on through a suspend.
#pragma once

#include <time.h>

namespace zarvo {

inline double SteadyNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace zarvo
