// Presents on a 24- or 32-bit display with X images of the program's own,
// sent with XShmPutImage where the server shares memory with the program and
// XPutImage where it does not (a display across the network), pixels set one
// by one as points, with no round trip for them: the server has them once the
// connection is flushed. Boxes from the shared image wait for the server to
// have read them, as the show draws on in that memory. Where the
// window's pixels are laid out as the raster's (0x00RRGGBB in 32 bits, in
// the program's byte order) the screen raster draws straight into the shared
// image, which is then the only copy of the screen; any other visual has
// the changed boxes converted into an image of its own.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <vector>

#include "host/presenter.h"

namespace zarvo {

class SurfacePresenter final : public Presenter {
public:
    SurfacePresenter(Display* display, Window window, int width, int height);
    ~SurfacePresenter() override;
    SurfacePresenter(const SurfacePresenter&) = delete;
    SurfacePresenter& operator=(const SurfacePresenter&) = delete;

    // Where the screen raster is to draw so that its pixels are presented
    // without a copy, pitch in pixels; null when it is to keep its own.
    Pixel* Storage() const { return storage_; }
    int StoragePitch() const { return pitch_; }

    void Put(const Raster& screen, const DamageList& changed) override;
    void PutOver(const Raster& patch, int x, int y) override;

private:
    bool ShareMemory(Visual* visual, int depth, int width, int height);
    // The window's pixel value for a raster pixel.
    unsigned long ValueOf(Pixel pixel) const;
    // Converts box of source, whose (0, 0) lies at (dx, dy) in the image.
    void Convert(const Raster& source, const Rect& box, int dx = 0, int dy = 0);
    // Points image_ at a raster's own pixels, for XPutImage straight from them.
    void UseRaster(const Raster& raster);
    void LayOver();
    // Sends the boxes; true when they went from the shared image, which the
    // server then has yet to read.
    bool PutBoxes(const Raster& screen, const std::vector<Rect>& boxes, const Rect& limit);

    Display* display_;
    Window window_;
    GC gc_ = nullptr;
    GC pointGc_ = nullptr;     // unclipped, in the colour of the points it last sent
    XImage* image_ = nullptr;  // over the raster's own memory, or a converted copy
    XImage* sharedImage_ = nullptr;
    XShmSegmentInfo segment_{};
    bool shared_ = false;
    bool direct_ = false;  // the window takes the raster's pixels as they are
    Pixel* storage_ = nullptr;
    int pitch_ = 0;
    std::vector<char> converted_;
    std::vector<XRectangle> clip_;
    std::vector<XPoint> points_;
    const Raster* over_ = nullptr;  // the patch for the next Put, at overX_, overY_
    int overX_ = 0, overY_ = 0;
    int shift_[3] = {0, 0, 0};  // where the top bit of each 8-bit channel goes
    unsigned long mask_[3] = {0, 0, 0};
};

}  // namespace zarvo
