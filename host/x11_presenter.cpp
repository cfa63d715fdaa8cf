/*
 * Shows raster pixels on an indexed-colour window through a table of 6 x 6 x 6 colours. The
 * constructor settles the colormap, fills cube_ from it and creates an image whose storage is
 * bytes_. Put then translates pixels into that image with CellOf and sends the boxes to the
 * server. The destructor gives back the image, the graphics context and the allocated cells.
 */
#include "host/x11_presenter.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <climits>

namespace zarvo {

X11Presenter::X11Presenter(Display* display, Window window, int width, int height)
    : display_(display), window_(window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window_, &attributes);
    const int screen = XScreenNumberOfScreen(attributes.screen);
    // A colormap must belong to the window's own visual, so the default one fits only if the
    // visuals match; otherwise the window keeps what it has.
    if (attributes.visual == DefaultVisual(display_, screen)) {
        // A colormap of the window's own would have no colours allocated in
        // it and would make every other window flash while ours has focus.
        colormap_ = DefaultColormap(display_, screen);
        XSetWindowColormap(display_, window_, colormap_);
    } else {
        colormap_ = attributes.colormap;
    }
    // Cells are allocated from colormap_, so it must be settled by now.
    AllocateCube(attributes.visual);

    gc_ = XCreateGC(display_, window_, 0, nullptr);
    // Created without data so that Xlib works out bytes_per_line first: at 8 bits, 101 pixels are
    // padded to 104 bytes. The buffer is sized from that.
    image_ = XCreateImage(display_, attributes.visual, static_cast<unsigned>(attributes.depth),
                          ZPixmap, 0, nullptr, static_cast<unsigned>(std::max(width, 1)),
                          static_cast<unsigned>(std::max(height, 1)), 32, 0);
    if (image_ != nullptr) {
        bytes_.assign(static_cast<std::size_t>(image_->bytes_per_line) *
                          static_cast<std::size_t>(image_->height),
                      0);
        // The image points into bytes_, which must not be resized while the image lives.
        image_->data = bytes_.data();
    }
}

X11Presenter::~X11Presenter() {
    if (image_ != nullptr) {
        image_->data = nullptr;  // the buffer is ours, not Xlib's to free
        XDestroyImage(image_);
    }
    if (gc_ != nullptr) XFreeGC(display_, gc_);
    if (!allocated_.empty()) {
        // Holds only what XAllocColor granted; an entry filled by the nearest match adds nothing
        // to this list, because no cell was allocated for it.
        XFreeColors(display_, colormap_, allocated_.data(), static_cast<int>(allocated_.size()), 0);
    }
    XFlush(display_);
}

// Fills cube_ in the order in which CellOf computes its index. A refused colour falls back to the
// closest existing cell, so a full colormap costs accuracy but does not stop the show.
void X11Presenter::AllocateCube(Visual* visual) {
    std::vector<XColor> existing;  // read only when some colour cannot be had
    for (int r = 0; r < kLevels; ++r) {
        for (int g = 0; g < kLevels; ++g) {
            for (int b = 0; b < kLevels; ++b) {
                XColor want{};
                // Spreads the levels over X's 16-bit range: level 1 is 13107, or 0x3333, whose
                // high byte is the 51 that Level rounds to.
                want.red = static_cast<unsigned short>(r * 65535 / (kLevels - 1));
                want.green = static_cast<unsigned short>(g * 65535 / (kLevels - 1));
                want.blue = static_cast<unsigned short>(b * 65535 / (kLevels - 1));
                want.flags = DoRed | DoGreen | DoBlue;
                // Pixel 0x00804000 has levels 3, 1 and 0, so CellOf reads entry (3 * 6 + 1) * 6 +
                // 0 = 114.
                const std::size_t index = static_cast<std::size_t>((r * kLevels + g) * kLevels + b);
                // XAllocColor writes the colour really given into its argument; the copy keeps the
                // wanted one for the search below.
                XColor got = want;
                if (XAllocColor(display_, colormap_, &got) != 0) {
                    cube_[index] = got.pixel;
                    allocated_.push_back(got.pixel);
                    continue;
                }
                // The colormap is full: take the nearest colour it holds.
                if (existing.empty()) {
                    // Asking for a cell beyond the colormap's end is an X error, hence the limit.
                    // The list is read once and serves all later refusals.
                    const int cells = std::min(visual->map_entries, 256);
                    existing.resize(static_cast<std::size_t>(cells));
                    for (int i = 0; i < cells; ++i) {
                        existing[static_cast<std::size_t>(i)].pixel = static_cast<unsigned long>(i);
                    }
                    XQueryColors(display_, colormap_, existing.data(), cells);
                }
                long long best = LLONG_MAX;
                for (const XColor& c : existing) {
                    const long long dr = (c.red >> 8) - (want.red >> 8);
                    const long long dg = (c.green >> 8) - (want.green >> 8);
                    const long long db = (c.blue >> 8) - (want.blue >> 8);
                    const long long d = dr * dr + dg * dg + db * db;
                    // On equal distances the lowest cell wins.
                    if (d < best) {
                        best = d;
                        cube_[index] = c.pixel;
                    }
                }
            }
        }
    }
}

void X11Presenter::Put(const Raster& screen, const std::vector<Rect>& boxes) {
    if (image_ == nullptr) return;
    // Boxes are clipped to both the raster and the image, as either may be the smaller and the
    // loops below do no checks of their own.
    const Rect limit = Intersect(screen.Bounds(), {0, 0, image_->width, image_->height});
    for (const Rect& box : boxes) {
        const Rect r = Intersect(box, limit);
        if (r.Empty()) continue;
        for (int y = r.Top; y < r.Bottom; ++y) {
            const Pixel* from = screen.Row(y);
            // With one byte per pixel the cell can be stored directly, sparing a call to XPutPixel
            // for each pixel; other layouts leave the packing to Xlib.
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
    XFlush(display_);
}

}  // namespace zarvo
