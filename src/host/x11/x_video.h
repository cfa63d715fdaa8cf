// SDL's lifetime on X, owned in one place: its hints, its video and events
// brought up (each result checked), video started again for a new screen
// size, and all of it let go at the end however the start went.
#pragma once

#include <vector>

#include "host/raster.h"
#include "host/screens.h"
#include "host/x11/x11.h"

struct SDL_Window;

namespace zarvo {

// The X connection and window behind one of SDL's windows; null and 0 when
// SDL cannot say or the window is not on X.
struct XWindowOf {
    _XDisplay* Display = nullptr;
    unsigned long Window = 0;
};
XWindowOf XWindowBehind(SDL_Window* window);

struct VideoHints {
    // A display mode lets screen savers blank: SDL would otherwise keep
    // away the very screen saver that runs it.
    bool AllowScreenSaver = false;
    const DisplayFacts* Display = nullptr;
};

class XVideo {
public:
    // Throws HostUnavailable with SDL's reason when video cannot start.
    explicit XVideo(const VideoHints& hints);
    ~XVideo();
    XVideo(const XVideo&) = delete;
    XVideo& operator=(const XVideo&) = delete;

    // SDL reads the sizes of the screen's monitors only as its video starts:
    // started again, it sees the new ones. Its windows must be gone first;
    // the event queue stays as it is.
    void Restart();

    // The monitors as SDL lists them, each one's Id its display's index, in
    // screen pixels; those over primary (RandR's) are marked so.
    std::vector<Monitor> Monitors(const Rect& primary) const;
    // Seconds per refresh of that display, or 0 when it says nothing usable.
    double Frame(int display) const;
};

}  // namespace zarvo
