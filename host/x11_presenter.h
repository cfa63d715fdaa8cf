// Sends the screen raster to a window on a display of 8 bits or fewer, where
// no window surface can be had: a colour cube is allocated in the display's
// default colormap and each changed box goes out with XPutImage as indices
// of the nearest cube colour.
#pragma once

#include <X11/Xlib.h>

#include <array>
#include <cstdint>
#include <vector>

#include "host/raster.h"

namespace zarvo {

class X11Presenter {
public:
    // The window must be on the screen's default visual; it is given the
    // default colormap.
    X11Presenter(Display* display, Window window, int width, int height);
    ~X11Presenter();
    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;

    void Put(const Raster& screen, const std::vector<Rect>& boxes);

    // The colormap cell shown for a 0x00RRGGBB pixel.
    unsigned long CellOf(Pixel p) const {
        return cube_[(Level(RedOf(p)) * kLevels + Level(GreenOf(p))) * kLevels + Level(BlueOf(p))];
    }

private:
    static constexpr int kLevels = 6;
    // The nearest of the levels 0, 51, ..., 255.
    static int Level(int v) { return (v * (kLevels - 1) + 127) / 255; }

    void AllocateCube(Visual* visual);

    Display* display_;
    Window window_;
    Colormap colormap_;
    GC gc_ = nullptr;
    XImage* image_ = nullptr;
    std::vector<char> bytes_;
    std::array<unsigned long, kLevels * kLevels * kLevels> cube_{};
    std::vector<unsigned long> allocated_;
};

}  // namespace zarvo
