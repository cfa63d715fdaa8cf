/*
 * Shows a raster in a window whose pixels are colormap cells. The constructor gathers the cells it
 * can use, either a colour cube it allocates or the colours already in the colormap, and tabulates
 * the nearest of them for each 15-bit colour, so that drawing costs one lookup a pixel. Put sends
 * the single points, then the boxes, then the patch left by PutOver; boxes and patch are converted
 * in one client-side image of the size given at the start.
 */
#include "host/x11/palette_presenter.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <climits>

#include "host/x11/points.h"

namespace zarvo {

PalettePresenter::PalettePresenter(Display* display, Window window, int width, int height)
    : display_(display), window_(window) {
    XWindowAttributes attributes{};
    // A display mode's window may be gone already: nothing is then presented.
    if (XGetWindowAttributes(display_, window_, &attributes) == 0) return;
    const int screen = XScreenNumberOfScreen(attributes.screen);
    // The default colormap fits only windows of the default visual; X answers BadMatch for any
    // other, so such a window keeps the colormap it has.
    if (attributes.visual == DefaultVisual(display_, screen)) {
        // A colormap of the window's own would have no colours allocated in
        // it and would make every other window flash while ours has focus.
        colormap_ = DefaultColormap(display_, screen);
        XSetWindowColormap(display_, window_, colormap_);
    } else {
        colormap_ = attributes.colormap;
    }
    // Six levels a channel when the colormap has room, fewer when it has not.
    for (int levels = 6; levels >= 2 && levels_ == 0; --levels) {
        // Asks for 216 colours, then 125, 64, 27 and 8, and stops at the first cube that fits
        // whole.
        if (AllocateCube(levels)) levels_ = levels;
    }
    if (levels_ == 0) TakeExisting(attributes.visual);
    BuildNearest();

    gc_ = XCreateGC(display_, window_, 0, nullptr);
    image_ = XCreateImage(display_, attributes.visual, static_cast<unsigned>(attributes.depth),
                          ZPixmap, 0, nullptr, static_cast<unsigned>(std::max(width, 1)),
                          static_cast<unsigned>(std::max(height, 1)), 32, 0);
    if (image_ != nullptr) {
        // Xlib pads each row to 32 bits, so the buffer is sized by bytes_per_line: at 8 bits a
        // pixel, a width of 101 takes 104 bytes a row.
        bytes_.assign(static_cast<std::size_t>(image_->bytes_per_line) *
                          static_cast<std::size_t>(image_->height),
                      0);
        image_->data = bytes_.data();
    }
}

PalettePresenter::~PalettePresenter() {
    if (image_ != nullptr) {
        image_->data = nullptr;  // the buffer is ours, not Xlib's to free
        XDestroyImage(image_);
    }
    if (gc_ != nullptr) XFreeGC(display_, gc_);
    // One entry for each successful XAllocColor, repeats included, as X counts every allocation of
    // a shared cell. Colours from TakeExisting are not in this list and are not freed.
    if (!allocated_.empty()) {
        XFreeColors(display_, colormap_, allocated_.data(), static_cast<int>(allocated_.size()), 0);
    }
    XFlush(display_);
}

bool PalettePresenter::AllocateCube(int levels) {
    for (int r = 0; r < levels; ++r) {
        for (int g = 0; g < levels; ++g) {
            for (int b = 0; b < levels; ++b) {
                XColor c{};
                // With six levels the step is 13107, which is 51 in 8 bits; the last level is
                // exactly 65535. The divisor is at least 1, since no cube has fewer than two
                // levels.
                c.red = static_cast<unsigned short>(r * 65535 / (levels - 1));
                c.green = static_cast<unsigned short>(g * 65535 / (levels - 1));
                c.blue = static_cast<unsigned short>(b * 65535 / (levels - 1));
                c.flags = DoRed | DoGreen | DoBlue;
                if (XAllocColor(display_, colormap_, &c) == 0) {
                    // Not all of it fits: give back what was had, for a smaller cube.
                    if (!allocated_.empty()) {
                        XFreeColors(display_, colormap_, allocated_.data(),
                                    static_cast<int>(allocated_.size()), 0);
                    }
                    allocated_.clear();
                    cells_.clear();
                    return false;
                }
                allocated_.push_back(c.pixel);
                // XAllocColor has written back the colour the display really gives, so distances
                // are later measured to what is shown, not to what was asked.
                cells_.push_back({c.pixel, c.red >> 8, c.green >> 8, c.blue >> 8});
            }
        }
    }
    return true;
}

void PalettePresenter::TakeExisting(Visual* visual) {
    // No room at all: show the nearest of the colours the colormap holds.
    const int count = std::clamp(visual->map_entries, 1, 256);
    // The count is at least one, so cells_ is not left empty and BuildNearest has something to
    // choose.
    std::vector<XColor> existing(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        existing[static_cast<std::size_t>(i)].pixel = static_cast<unsigned long>(i);
    XQueryColors(display_, colormap_, existing.data(), count);
    for (const XColor& c : existing)
        cells_.push_back({c.pixel, c.red >> 8, c.green >> 8, c.blue >> 8});
}

// Tries every cell for each of the 32768 entries, once, in the constructor. Grey 0x808080 has 16
// in each channel, so its middle is 132; in an exact six-level cube 153 is 21 away and 102 is 30
// away, so it shows as 153.
void PalettePresenter::BuildNearest() {
    for (std::size_t i = 0; i < nearest_.size(); ++i) {
        // The middle of the colours that share these 5 bits of each channel.
        const int r = static_cast<int>((i >> 10) & 31) * 8 + 4;
        const int g = static_cast<int>((i >> 5) & 31) * 8 + 4;
        const int b = static_cast<int>(i & 31) * 8 + 4;
        long best = LONG_MAX;
        for (const Cell& c : cells_) {
            const long d = long(c.Red - r) * (c.Red - r) + long(c.Green - g) * (c.Green - g) +
                           long(c.Blue - b) * (c.Blue - b);
            // On a tie the earlier cell stays.
            if (d < best) {
                best = d;
                nearest_[i] = c.Pixel;
            }
        }
    }
}

void PalettePresenter::Put(const Raster& screen, const DamageList& changed) {
    if (image_ == nullptr) return;
    const Rect limit = Intersect(screen.Bounds(), {0, 0, image_->width, image_->height});
    // An image request carries no foreground, so one GC serves both.
    PutPoints(display_, gc_, window_, changed, limit, points_,
              [this](Pixel pixel) { return CellOf(pixel); });
    // Boxes are read from the raster as it is now, so where one covers a point sent above, the
    // raster's present pixel is what stays.
    for (const Rect& box : changed.Boxes()) {
        const Rect r = Intersect(box, limit);
        if (!r.Empty()) PutBox(screen, r, 0, 0);
    }
    // Clipped to the image: a patch 40 wide at x 620 of a 640 wide image sends its first 20
    // columns. The pointer is dropped afterwards, so the patch goes out with one Put only.
    if (over_ != nullptr) {
        const Rect r =
            Intersect({overX_, overY_, overX_ + over_->Width(), overY_ + over_->Height()},
                      {0, 0, image_->width, image_->height});
        if (!r.Empty()) PutBox(*over_, r, overX_, overY_);
        over_ = nullptr;
    }
    XFlush(display_);
}

// Keeps only a pointer: the patch must live, unmoved, until the next Put. An empty patch cancels
// one still waiting.
void PalettePresenter::PutOver(const Raster& patch, int x, int y) {
    over_ = patch.Width() > 0 && patch.Height() > 0 ? &patch : nullptr;
    overX_ = x;
    overY_ = y;
}

void PalettePresenter::PutBox(const Raster& source, const Rect& r, int dx, int dy) {
    for (int y = r.Top; y < r.Bottom; ++y) {
        // Shifted so that window columns index the source: with dx at 620, from[620] is the
        // source's column 0.
        const Pixel* from = source.Row(y - dy) - dx;
        // One byte a pixel can be stored directly; XPutPixel packs any other format.
        if (image_->bits_per_pixel == 8) {
            auto* to = reinterpret_cast<unsigned char*>(image_->data) +
                       static_cast<std::ptrdiff_t>(y) * image_->bytes_per_line;
            for (int x = r.Left; x < r.Right; ++x) {
                to[x] = static_cast<unsigned char>(CellOf(from[x]));
            }
        } else {
            for (int x = r.Left; x < r.Right; ++x) XPutPixel(image_, x, y, CellOf(from[x]));
        }
    }
    XPutImage(display_, window_, gc_, image_, r.Left, r.Top, r.Left, r.Top,
              static_cast<unsigned>(r.Width()), static_cast<unsigned>(r.Height()));
}

}  // namespace zarvo
