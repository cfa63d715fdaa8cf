// The connection the show's windows live on, and what the server says of
// its monitors: opened once for the host's life, after the kept connection
// (x11.h) has found a server that answers.
#pragma once

#include <vector>

#include "host/raster.h"
#include "host/screens.h"
#include "host/x11/x11.h"

namespace zarvo {

class XVideo {
public:
    // Throws HostUnavailable when the display does not open.
    explicit XVideo(const DisplayFacts& display);
    ~XVideo();
    XVideo(const XVideo&) = delete;
    XVideo& operator=(const XVideo&) = delete;

    _XDisplay* Display() const { return display_; }

    // The monitors are read again (the screen changed size).
    void Restart();

    // One monitor for each output a CRTC drives (RandR), the primary output
    // first, each one's Id its index, in screen pixels; those over primary
    // (RandR's monitor) are marked so. The whole screen where RandR names none.
    std::vector<Monitor> Monitors(const Rect& primary) const;
    // Seconds per refresh of that monitor, or 0 when it says nothing usable.
    double Frame(int monitor) const;

private:
    void ReadMonitors();

    _XDisplay* display_;
    std::vector<Rect> areas_;
    std::vector<double> frames_;
};

}  // namespace zarvo
