/*
 * A thread of its own sleeps in poll and ends the process when a stage's deadline or the grace for
 * a close runs out. Arm and Disarm set the stage under mutex_, and Arm and the destructor also
 * write a byte to the wake_ pipe so that the sleeper looks again. Watch reads that state under the
 * lock on each turn, then sleeps until the nearer of the two times.
 */
#include "host/watchdog.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <ctime>
#include <system_error>
#include <utility>

#include "host/signals.h"
#include "host/steady_clock.h"

namespace zarvo {

namespace {

// Empties the pipe, so that several wakes count as one. The loop ends because the read end is
// O_NONBLOCK; a blocking one would hang here once empty.
void Drain(int fd) {
    char bytes[64];
    while (read(fd, bytes, sizeof bytes) > 0) {
    }
}

// Milliseconds for poll until then: -1 for never, at least 0.
int MillisecondsUntil(double when, double now) {
    if (std::isinf(when)) return -1;
    // Rounded up: 0.4 ms left would otherwise become 0, and poll would spin until the deadline.
    const double left = std::ceil((when - now) * 1000);
    if (left <= 0) return 0;
    return left >= INT_MAX ? INT_MAX : static_cast<int>(left);
}

}  // namespace

Watchdog::Watchdog(int closeFd, std::function<void()> lastRites)
    : closeFd_(closeFd), lastRites_(std::move(lastRites)), wake_(OpenPipe(O_CLOEXEC | O_NONBLOCK)) {
    // OpenPipe gives both ends or neither, so one check is enough; it comes before the thread
    // starts, as Watch polls this pipe.
    if (!wake_.Read) throw std::system_error(errno, std::generic_category());
    thread_ = std::thread([this] { Watch(); });
}

Watchdog::~Watchdog() {
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        stopping_ = true;
    }
    // Written after stopping_ is set, or the woken watch could see no change and sleep on while
    // join waits.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(wake_.Write.Get(), &byte, 1);
    thread_.join();
}

void Watchdog::Arm(double seconds, std::string line, int status) {
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        armed_ = true;
        deadline_ = SteadyNow() + seconds;
        line_ = std::move(line);
        status_ = status;
    }
    // A full pipe refuses the byte, but then others are already there to wake the watch.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(wake_.Write.Get(), &byte, 1);
}

void Watchdog::Disarm() {
    // No wake-up: a watch that finds the stage gone simply waits on.
    const std::lock_guard<std::mutex> hold(mutex_);
    armed_ = false;
}

void Watchdog::Watch() {
    constexpr double Never = INFINITY;
    double closeBy = Never;  // set once a close was asked for
    for (;;) {
        double stageBy = Never;
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            if (stopping_) return;
            if (armed_) stageBy = deadline_;
        }
        double now = SteadyNow();
        // Looked at before closeBy: where both times are past, the stage's line and status win.
        if (now >= stageBy) {
            std::string line;
            int status = 0;
            {
                const std::lock_guard<std::mutex> hold(mutex_);
                line = line_ + "\n";
                status = status_;
                // Disarmed at the last moment: the stage finished after all.
                if (!armed_ || stopping_) continue;
            }
            EndNow();
            [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
            _exit(status);
        }
        if (now >= closeBy) {
            if (lastRites_) lastRites_();
            EndNow();
            _exit(0);
        }
        pollfd watched[2] = {{wake_.Read.Get(), POLLIN, 0}, {closeFd_, POLLIN, 0}};
        const nfds_t count = closeFd_ >= 0 && std::isinf(closeBy) ? 2 : 1;
        const int ready = poll(watched, count, MillisecondsUntil(std::min(stageBy, closeBy), now));
        // An interrupted poll leaves revents at the 0 set above, so the loop just takes another
        // turn.
        if (ready < 0 && errno != EINTR) return;
        if ((watched[0].revents & POLLIN) != 0) Drain(wake_.Read.Get());
        if (count == 2 && watched[1].revents != 0) {
            // Watched no more from here on: nothing needs reading from it.
            closeBy = SteadyNow() + kCloseGraceSeconds;
        }
    }
}

}  // namespace zarvo
