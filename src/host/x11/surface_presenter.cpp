#include "host/x11/surface_presenter.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>

#include "host/x11/points.h"
#include "host/x11/x11.h"
#include "host/signals.h"

namespace zarvo {

namespace {

constexpr int kNativeOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;

}  // namespace

SurfacePresenter::SurfacePresenter(Display* display, Window window, int width, int height)
    : display_(display), window_(window) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    XWindowAttributes attributes{};
    // A display mode's window may be gone already: nothing is then presented.
    if (XGetWindowAttributes(display_, window_, &attributes) == 0) return;
    Visual* visual = attributes.visual;
    const int depth = attributes.depth;
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    pointGc_ = XCreateGC(display_, window_, 0, nullptr);
    image_ = XCreateImage(display_, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                          static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (image_ == nullptr) return;
    // A DirectColor window with a colormap of straight ramps (as programs
    // that make their own windows give them) is, to the pixels, TrueColor.
    direct_ = (visual->c_class == TrueColor || visual->c_class == DirectColor) && depth == 24 &&
              image_->bits_per_pixel == 32 && visual->red_mask == 0xFF0000 &&
              visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
    if (direct_) {
        // Xlib puts the bytes in the server's order when they go out.
        image_->byte_order = kNativeOrder;
        if (ImageByteOrder(display_) == kNativeOrder) ShareMemory(visual, depth, width, height);
        return;
    }
    const unsigned long masks[3] = {visual->red_mask, visual->green_mask, visual->blue_mask};
    for (int c = 0; c < 3; ++c) {
        mask_[c] = masks[c];
        // The channel's top bit lands on the mask's top bit.
        shift_[c] = masks[c] == 0 ? 0 : (63 - std::countl_zero(masks[c])) - 7;
    }
    converted_.assign(
        static_cast<std::size_t>(image_->bytes_per_line) * static_cast<std::size_t>(image_->height),
        0);
    image_->data = converted_.data();
}

bool SurfacePresenter::ShareMemory(Visual* visual, int depth, int width, int height) {
    if (XShmQueryExtension(display_) == False) return false;
    XImage* shared =
        XShmCreateImage(display_, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &segment_,
                        static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (shared == nullptr) return false;
    if (shared->bits_per_pixel != 32 || shared->byte_order != kNativeOrder) {
        XDestroyImage(shared);
        return false;
    }
    const std::size_t bytes =
        static_cast<std::size_t>(shared->bytes_per_line) * static_cast<std::size_t>(height);
    {
        // Marked for removal as soon as it is attached here, the segment goes
        // once both sides let go of it, however the process ends; the server
        // can still attach it, since this process holds it. Nothing ends the
        // process in between.
        const EndingHeldOff notNow;
        segment_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (segment_.shmid < 0) {
            XDestroyImage(shared);
            return false;
        }
        segment_.shmaddr = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
        shmctl(segment_.shmid, IPC_RMID, nullptr);
    }
    if (segment_.shmaddr == reinterpret_cast<char*>(-1)) {
        XDestroyImage(shared);
        return false;
    }
    segment_.readOnly = True;
    // The server refuses to attach memory it cannot share (a display across
    // the network, or one that runs as another user): an answer, not the end.
    bool refused = false;
    Status attached = 0;
    {
        const XErrorsNoted noted(display_);
        attached = XShmAttach(display_, &segment_);
        XSync(display_, False);
        refused = noted.Any();
    }
    if (attached == 0 || refused) {
        shmdt(segment_.shmaddr);
        XDestroyImage(shared);
        return false;
    }
    shared->data = segment_.shmaddr;
    sharedImage_ = shared;
    shared_ = true;
    storage_ = reinterpret_cast<Pixel*>(segment_.shmaddr);
    pitch_ = shared->bytes_per_line / 4;
    return true;
}

SurfacePresenter::~SurfacePresenter() {
    if (shared_) {
        XShmDetach(display_, &segment_);
        XSync(display_, False);  // the server lets go before the memory does
        shmdt(segment_.shmaddr);
        sharedImage_->data = nullptr;
        XDestroyImage(sharedImage_);
    }
    if (image_ != nullptr) {
        image_->data = nullptr;  // the memory is not Xlib's to free
        XDestroyImage(image_);
    }
    if (gc_ != nullptr) XFreeGC(display_, gc_);
    if (pointGc_ != nullptr) XFreeGC(display_, pointGc_);
}

unsigned long SurfacePresenter::ValueOf(Pixel pixel) const {
    if (direct_) return pixel;
    const unsigned long channels[3] = {static_cast<unsigned long>(RedOf(pixel)),
                                       static_cast<unsigned long>(GreenOf(pixel)),
                                       static_cast<unsigned long>(BlueOf(pixel))};
    unsigned long value = 0;
    for (int c = 0; c < 3; ++c) {
        const unsigned long moved =
            shift_[c] >= 0 ? channels[c] << shift_[c] : channels[c] >> -shift_[c];
        value |= moved & mask_[c];
    }
    return value;
}

void SurfacePresenter::Convert(const Raster& source, const Rect& box, int dx, int dy) {
    for (int y = box.Top; y < box.Bottom; ++y) {
        const Pixel* from = source.Row(y - dy) - dx;
        for (int x = box.Left; x < box.Right; ++x) XPutPixel(image_, x, y, ValueOf(from[x]));
    }
}

void SurfacePresenter::UseRaster(const Raster& raster) {
    image_->data = reinterpret_cast<char*>(const_cast<Pixel*>(raster.Row(0)));
    image_->width = raster.Width();
    image_->height = raster.Height();
    image_->bytes_per_line = raster.Pitch() * static_cast<int>(sizeof(Pixel));
}

void SurfacePresenter::PutOver(const Raster& patch, int x, int y) {
    over_ = patch.Width() > 0 && patch.Height() > 0 ? &patch : nullptr;
    overX_ = x;
    overY_ = y;
}

void SurfacePresenter::LayOver() {
    const Raster& patch = *over_;
    const int x = overX_, y = overY_;
    over_ = nullptr;
    // With the unclipped GC: the other may still hold the last present's boxes.
    if (direct_) {
        // Straight from the patch's own memory: a few kilobytes, no segment
        // needed. The image keeps the size the presents are clipped to.
        const XImage kept = *image_;
        UseRaster(patch);
        XPutImage(display_, window_, pointGc_, image_, 0, 0, x, y,
                  static_cast<unsigned>(patch.Width()), static_cast<unsigned>(patch.Height()));
        image_->data = kept.data;
        image_->width = kept.width;
        image_->height = kept.height;
        image_->bytes_per_line = kept.bytes_per_line;
    } else {
        const Rect r = Intersect({x, y, x + patch.Width(), y + patch.Height()},
                                 {0, 0, image_->width, image_->height});
        if (r.Empty()) return;
        Convert(patch, r, x, y);
        XPutImage(display_, window_, pointGc_, image_, r.Left, r.Top, r.Left, r.Top,
                  static_cast<unsigned>(r.Width()), static_cast<unsigned>(r.Height()));
    }
}

void SurfacePresenter::Put(const Raster& screen, const DamageList& changed) {
    if (image_ == nullptr) return;
    const Rect limit = Intersect(screen.Bounds(), {0, 0, image_->width, image_->height});
    // Pixels set one by one go as points in their colour: the server sets
    // each where it is, with nothing around it read or written.
    PutPoints(display_, pointGc_, window_, changed, limit, points_,
              [this](Pixel pixel) { return ValueOf(pixel); });
    const bool fromSegment = PutBoxes(screen, changed.Boxes(), limit);
    if (over_ != nullptr) LayOver();
    // The server reads the shared image when it gets to the request, and the
    // show draws on in that same memory as soon as this returns: what it drew
    // over the boxes meanwhile (a caption over the backdrop just sent) would
    // go out half drawn. Points carry their own pixels and need no wait.
    if (fromSegment) {
        XSync(display_, False);
    } else {
        XFlush(display_);
    }
}

bool SurfacePresenter::PutBoxes(const Raster& screen, const std::vector<Rect>& boxes,
                                const Rect& limit) {
    clip_.clear();
    Rect all;
    for (const Rect& box : boxes) {
        const Rect r = Intersect(box, limit);
        if (r.Empty()) continue;
        if (!direct_) Convert(screen, r);
        clip_.push_back({static_cast<short>(r.Left), static_cast<short>(r.Top),
                         static_cast<unsigned short>(r.Width()),
                         static_cast<unsigned short>(r.Height())});
        all = Union(all, r);
    }
    if (all.Empty()) return false;
    const bool inSegment = shared_ && screen.Row(0) == storage_ && screen.Pitch() == pitch_ &&
                           screen.Width() <= sharedImage_->width &&
                           screen.Height() <= sharedImage_->height;
    if (inSegment) {
        // One request for the union, clipped to the boxes: the server copies
        // their pixels only, and a box more is a rectangle more in the clip.
        if (clip_.size() == 1) {
            XSetClipMask(display_, gc_, None);
        } else {
            XSetClipRectangles(display_, gc_, 0, 0, clip_.data(), static_cast<int>(clip_.size()),
                               Unsorted);
        }
        XShmPutImage(display_, window_, gc_, sharedImage_, all.Left, all.Top, all.Left, all.Top,
                     static_cast<unsigned>(all.Width()), static_cast<unsigned>(all.Height()),
                     False);
        return true;
    }
    // Straight from the raster's own memory, wherever that is.
    if (direct_) UseRaster(screen);
    // Every pixel of an image request travels: each box on its own.
    for (const XRectangle& r : clip_) {
        XPutImage(display_, window_, gc_, image_, r.x, r.y, r.x, r.y, r.width, r.height);
    }
    if (direct_) image_->data = nullptr;
    return false;
}

}  // namespace zarvo
