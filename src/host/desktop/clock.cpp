#include "host/desktop/clock.h"

#include <algorithm>
#include <ctime>

namespace zarvo {

// The boot clock, which goes on while the machine is suspended where the
// monotonic one stops: minutes watched include a laptop's sleep, and pacing
// takes the jump as a slow stretch, never made up for.
double MonotonicNow() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

LocalTime LocalNow() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm civil{};
    localtime_r(&ts.tv_sec, &civil);
    LocalTime t;
    t.Year = civil.tm_year + 1900;
    t.Month = civil.tm_mon + 1;
    t.Day = civil.tm_mday;
    t.Hour = civil.tm_hour;
    t.Minute = civil.tm_min;
    t.Second = std::min(civil.tm_sec, 59);  // a leap second counts as the one before
    t.Fraction = static_cast<double>(ts.tv_nsec) * 1e-9;
    return t;
}

void RealClock::SleepUntil(double seconds) {
    for (;;) {
        const double left = seconds - MonotonicNow();
        if (left <= 0) return;
        // A sleep a little over a slice (a drawing paced a frame ahead) is
        // taken whole: its last sliver would be one more wake-up.
        const double slice = left < 2 * slice_ ? left : slice_;
        timespec ts{};
        ts.tv_sec = static_cast<time_t>(slice);
        ts.tv_nsec = static_cast<long>((slice - static_cast<double>(ts.tv_sec)) * 1e9);
        nanosleep(&ts, nullptr);
    }
}

}  // namespace zarvo
