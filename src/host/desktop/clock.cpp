#include "host/desktop/clock.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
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

unsigned PollClock::Poll(const int* fds, int count, double seconds) {
    pollfd watched[4];
    count = std::min(count, 4);
    for (int i = 0; i < count; ++i) watched[i] = {fds[i], POLLIN, 0};
    const bool forever = seconds == kForever;
    const double until = MonotonicNow() + seconds;
    for (;;) {
        const double left = forever ? 0 : std::clamp(until - MonotonicNow(), 0.0, seconds);
        timespec timeout{};
        timeout.tv_sec = static_cast<time_t>(left);
        timeout.tv_nsec = static_cast<long>((left - static_cast<double>(timeout.tv_sec)) * 1e9);
        const int ready =
            ppoll(watched, static_cast<nfds_t>(count), forever ? nullptr : &timeout, nullptr);
        if (ready > 0) {
            unsigned which = 0;
            for (int i = 0; i < count; ++i) {
                if (watched[i].revents != 0) which |= 1u << i;
            }
            return which;
        }
        // Interrupted: the rest of the time is waited for, never more than
        // was asked, whatever the clock did meanwhile.
        if (ready == 0 || errno != EINTR || (left <= 0 && !forever)) return 0;
    }
}

}  // namespace zarvo
