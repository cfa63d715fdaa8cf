/*
 * Wraps the raster's own pixels in a short-lived XImage on each Put and sends the clipped boxes
 * from it, so no second copy of the screen is kept here. Put does not repeat the checks in Fits,
 * so Fits has to be asked first. Only the graphics context is owned; the display, window and
 * visual must outlive the presenter.
 */
#include "host/sdl/direct_presenter.h"

#include <X11/Xutil.h>

#include <cstdint>
#include <cstring>

namespace zarvo {

bool DirectPresenter::Fits(Display* display, const Visual* visual, int depth) {
    if (visual == nullptr || (depth != 24 && depth != 32) || visual->red_mask != 0xFF0000 ||
        visual->green_mask != 0x00FF00 || visual->blue_mask != 0x0000FF) {
        return false;
    }
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    bool fourBytes = false;
    for (int i = 0; i < count; ++i) {
        // Put describes its rows as 32 bits a pixel, and a server may pack depth 24 into 24 bits.
        if (formats[i].depth == depth) fourBytes = formats[i].bits_per_pixel == 32;
    }
    if (formats != nullptr) XFree(formats);
    return fourBytes;
}

DirectPresenter::DirectPresenter(Display* display, Window window, Visual* visual, int depth)
    : display_(display), window_(window), visual_(visual), depth_(depth) {
    gc_ = XCreateGC(display_, window_, 0, nullptr);
}

DirectPresenter::~DirectPresenter() {
    if (gc_ != nullptr) XFreeGC(display_, gc_);
}

bool DirectPresenter::Put(const Raster& screen, const std::vector<Rect>& boxes) {
    if (gc_ == nullptr || screen.Width() <= 0 || screen.Height() <= 0) return false;
    // An image over the raster's own memory, in this machine's byte order
    // (Xlib turns it round for a server of the other order); never freed by X.
    XImage* image =
        XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0,
                     const_cast<char*>(reinterpret_cast<const char*>(screen.Row(0))),
                     static_cast<unsigned>(screen.Width()), static_cast<unsigned>(screen.Height()),
                     32, screen.Width() * static_cast<int>(sizeof(Pixel)));
    if (image == nullptr) return false;
    const std::uint32_t one = 1;
    unsigned char first = 0;
    // The lowest-addressed byte of 1 is 1 on a little-endian machine and 0 on a big-endian one.
    std::memcpy(&first, &one, 1);
    image->byte_order = first == 1 ? LSBFirst : MSBFirst;
    const Rect all = screen.Bounds();
    for (const Rect& box : boxes) {
        // Clipping keeps Xlib from reading outside the raster: on a screen 800 wide, a box from
        // 780 to 820 is sent as 780 to 800.
        const Rect r = Intersect(box, all);
        if (r.Empty()) continue;
        XPutImage(display_, window_, gc_, image, r.Left, r.Top, r.Left, r.Top,
                  static_cast<unsigned>(r.Width()), static_cast<unsigned>(r.Height()));
    }
    // XDestroyImage would free the data too, and that memory belongs to the raster.
    image->data = nullptr;
    XDestroyImage(image);
    return true;
}

}  // namespace zarvo
