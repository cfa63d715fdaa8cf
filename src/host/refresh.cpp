#include "host/refresh.h"

#include <cmath>

namespace zarvo {

double FrameOfMode(unsigned long dotClock, unsigned hTotal, unsigned vTotal, bool interlaced,
                   bool doubleScan) {
    if (dotClock == 0 || hTotal == 0 || vTotal == 0) return 0;
    double rate = static_cast<double>(dotClock) / (static_cast<double>(hTotal) * vTotal);
    // An interlaced mode draws two fields a frame; a double-scanned one each line twice.
    if (interlaced) rate *= 2;
    if (doubleScan) rate /= 2;
    const double whole = std::round(rate);
    return whole >= 20 && whole <= 1000 ? 1.0 / whole : 0;
}

}  // namespace zarvo
