// The real clocks: monotonic seconds for pacing and pauses, the local civil
// time, and the wait on descriptors that every sleep of a real host is.
#pragma once

#include "host/event_wait.h"
#include "host/host.h"

namespace zarvo {

// The boot clock: never goes back, never wraps, and goes on while the
// machine is suspended.
double MonotonicNow();
LocalTime LocalNow();

// ppoll on the monotonic clock.
class PollClock final : public WaitClock {
public:
    double Now() override { return MonotonicNow(); }
    unsigned Poll(const int* fds, int count, double seconds) override;
};

}  // namespace zarvo
