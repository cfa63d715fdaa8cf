#include "host/pacing.h"

#include <algorithm>
#include <cmath>

namespace zarvo {

void Pacing::SetFrame(double seconds) {
    frame_ = seconds;
    ahead_ = frame_ * std::max(1.0, std::round(1 / (kPresentsPerSecond * frame_)));
}

double Pacing::SleepAfterDrawing(WindowOp op, double now) {
    const double cost = NominalCost(op);
    if (cost == 0) return now;
    // A slow stretch is not made up for later by drawing faster than
    // nominal; a clock that went back leaves no pace far ahead of it.
    pace_ = std::clamp(pace_, now - frame_, now + ahead_) + cost;
    return pace_ >= now + ahead_ ? pace_ : now;
}

int Pacing::IdleWaitMilliseconds(double now) const {
    double wake = NextPresent(now);
    if (wake <= now) wake = now + frame_;
    return std::clamp(static_cast<int>(std::ceil((wake - now) * 1000)), 1,
                      static_cast<int>(std::ceil(frame_ * 1000)));
}

}  // namespace zarvo
