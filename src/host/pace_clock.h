// The clock that drawing is paced on: monotonic seconds, and sleeps, which a
// real host spends waiting for input and a headless one on its virtual clock.
#pragma once

namespace zarvo {

class PaceClock {
public:
    virtual double Seconds() = 0;  // monotonic
    virtual void SleepUntil(double seconds) = 0;

protected:
    ~PaceClock() = default;
};

}  // namespace zarvo
