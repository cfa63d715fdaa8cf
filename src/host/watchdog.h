// Ends the process when the thread that runs the show cannot end it itself:
// a stage of the start that a server does not let finish (one that takes a
// connection and never answers it), or a request to close that is not carried
// out in time because that thread is stuck in a call to a server that another
// client has grabbed, or that has stopped.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "host/unique_fd.h"

namespace zarvo {

// How long a request to close may take before the process is ended for it:
// a close takes a few milliseconds when nothing stands in its way.
inline constexpr double kCloseGraceSeconds = 0.5;

class Watchdog {
public:
    // closeFd becomes readable once the process is asked to close (a signal);
    // -1 when the process ends itself in other ways. When a close is not done
    // within kCloseGraceSeconds, lastRites runs on the watchdog's thread and
    // the process ends with status 0: lastRites must be quick and safe beside
    // anything the stuck thread is doing.
    Watchdog(int closeFd, std::function<void()> lastRites);
    // Stops watching.
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Until Disarm, the stage under way has that many seconds; past them,
    // line (one line, no newline) goes to stderr and the process ends with
    // status.
    void Arm(double seconds, std::string line, int status);
    void Disarm();

private:
    void Watch();

    int closeFd_;
    std::function<void()> lastRites_;
    PipeEnds wake_;  // wakes the watch for a new stage, or to stop

    std::mutex mutex_;
    bool stopping_ = false;
    bool armed_ = false;
    double deadline_ = 0;  // on the monotonic clock
    std::string line_;
    int status_ = 0;

    std::thread thread_;
};

// Arms a watchdog for as long as it lives; none when the watchdog is null.
class WatchedStage {
public:
    WatchedStage(Watchdog* watchdog, double seconds, std::string line, int status)
        : watchdog_(watchdog) {
        if (watchdog_ != nullptr) watchdog_->Arm(seconds, std::move(line), status);
    }
    ~WatchedStage() {
        if (watchdog_ != nullptr) watchdog_->Disarm();
    }
    WatchedStage(const WatchedStage&) = delete;
    WatchedStage& operator=(const WatchedStage&) = delete;

private:
    Watchdog* watchdog_;
};

}  // namespace zarvo
