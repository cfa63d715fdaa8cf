// Where the screen raster goes to be seen: an X image the window is sent
// from, an 8-bit window's colormap cells, or a test's shadow copy.
#pragma once

#include <vector>

#include "host/raster.h"

namespace zarvo {

class Presenter {
public:
    virtual ~Presenter() = default;
    // Puts these boxes of the screen on the display. False when nothing
    // could be sent this time (no surface to send to, say).
    virtual bool Put(const Raster& screen, const std::vector<Rect>& boxes) = 0;
};

}  // namespace zarvo
