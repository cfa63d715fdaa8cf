/*
 * Sleeps in ppoll on one or two descriptors until one has something or the clock passes a limit,
 * with the time left worked out afresh on each pass.
 */
#include "host/wayland/wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace zarvo {

Woken WaitForEither(int signalFd, int connectionFd, double until, double connectionFrom,
                    double (*now)()) {
    pollfd watched[2] = {{signalFd, POLLIN, 0}, {connectionFd, POLLIN, 0}};
    for (;;) {
        const double t = now();
        if (t >= until) return Woken::TimeUp;
        const bool looking = t >= connectionFrom;
        // With until 10.0, connectionFrom 9.5 and t 9.2, this sleeps 0.3 s on the signals alone,
        // then loops and polls both.
        const double left = (looking ? until : std::min(until, connectionFrom)) - t;
        timespec timeout{};
        timeout.tv_sec = static_cast<time_t>(left);
        timeout.tv_nsec = static_cast<long>((left - static_cast<double>(timeout.tv_sec)) * 1e9);
        const int ready = ppoll(watched, looking ? 2 : 1, &timeout, nullptr);
        if (ready > 0) {
            return (watched[0].revents & POLLIN) != 0 ? Woken::Signal : Woken::Connection;
        }
        if (ready < 0 && errno != EINTR) return Woken::TimeUp;
    }
}

}  // namespace zarvo
