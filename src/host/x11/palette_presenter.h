// Sends the screen raster to a window on a display of 8 bits or fewer, where
// no window surface can be had: a colour cube, as large as the display's
// default colormap has room for, is allocated in it, and each changed box
// goes out with XPutImage as the cells of the nearest colours held, and each
// pixel set one by one as a point in its cell.
#pragma once

#include <X11/Xlib.h>

#include <array>
#include <cstdint>
#include <vector>

#include "host/presenter.h"

namespace zarvo {

class PalettePresenter final : public Presenter {
public:
    // The window must be on the screen's default visual; it is given the
    // default colormap.
    PalettePresenter(Display* display, Window window, int width, int height);
    ~PalettePresenter() override;
    PalettePresenter(const PalettePresenter&) = delete;
    PalettePresenter& operator=(const PalettePresenter&) = delete;

    void Put(const Raster& screen, const DamageList& changed) override;
    void PutOver(const Raster& patch, int x, int y) override;

    // The colormap cell shown for a 0x00RRGGBB pixel.
    unsigned long CellOf(Pixel p) const {
        return nearest_[static_cast<std::size_t>(((p >> 9) & 0x7C00u) | ((p >> 6) & 0x03E0u) |
                                                 ((p >> 3) & 0x001Fu))];
    }

private:
    struct Cell {
        unsigned long Pixel;
        int Red, Green, Blue;
    };

    bool AllocateCube(int levels);
    void TakeExisting(Visual* visual);
    void BuildNearest();
    // Sends box r of the window from source, whose (0, 0) lies at (dx, dy).
    void PutBox(const Raster& source, const Rect& r, int dx, int dy);

    Display* display_;
    Window window_;
    Colormap colormap_ = 0;
    GC gc_ = nullptr;
    XImage* image_ = nullptr;
    std::vector<char> bytes_;
    std::vector<XPoint> points_;
    const Raster* over_ = nullptr;  // the patch for the next Put, at overX_, overY_
    int overX_ = 0, overY_ = 0;
    int levels_ = 0;           // per channel of the cube allocated; 0 when none could be
    std::vector<Cell> cells_;  // the colours that can be shown
    std::vector<unsigned long> allocated_;               // the cells of those that are ours
    std::array<unsigned long, 32 * 32 * 32> nearest_{};  // by 5 bits of each channel
};

}  // namespace zarvo
