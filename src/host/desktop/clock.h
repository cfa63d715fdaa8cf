// The real clocks: monotonic seconds for pacing and pauses, the local civil
// time, and sleeps.
#pragma once

#include "host/host.h"
#include "host/present_path.h"

namespace zarvo {

double MonotonicNow();  // never goes back, never wraps; counts a suspend
LocalTime LocalNow();

class RealClock final : public PaceClock {
public:
    double Seconds() override { return MonotonicNow(); }
    // In slices of about a frame, so nothing waits on a long sleep.
    void SleepUntil(double seconds) override;
    void SetSlice(double seconds) { slice_ = seconds; }

private:
    double slice_ = 1.0 / 60;
};

}  // namespace zarvo
