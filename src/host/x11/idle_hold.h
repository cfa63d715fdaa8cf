// Keeps screen savers and the server's own blanking away for as long as a
// show that holds idle off runs: the server's screen saver suspended
// (MIT-SCREEN-SAVER) and its idle time reset every kResetInterval, and the
// session's screen-saver service asked on the session bus, where one runs.
// The request on the bus is made on a thread of its own: a bus that never
// answers holds the show up in nothing.
#pragma once

#include <memory>

struct _XDisplay;

namespace zarvo {

class SessionIdleInhibit;

class IdleHold {
public:
    explicit IdleHold(_XDisplay* display);
    ~IdleHold();
    IdleHold(const IdleHold&) = delete;
    IdleHold& operator=(const IdleHold&) = delete;

    // Resets the server's idle time the first time and once kResetInterval
    // has passed since. now: monotonic seconds.
    void Tick(double now);

    // Within the shortest blanking time the server's settings offer (a minute).
    static constexpr double kResetInterval = 30;

private:
    _XDisplay* display_;
    bool suspended_ = false;
    bool reset_ = false;
    double last_ = 0;
    std::unique_ptr<SessionIdleInhibit> session_;
};

}  // namespace zarvo
