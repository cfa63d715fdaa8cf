// Sends the screen raster straight to a module's window with XPutImage, for
// a window larger than the show draws: SDL's window surface would be as
// large as the whole window (gigabytes, for 32767 x 32767), while this sends
// the changed boxes of the raster, which is only as large as what is drawn,
// and leaves the rest of the window as it is.
#pragma once

#include <X11/Xlib.h>

#include <vector>

#include "host/presenter.h"
#include "host/raster.h"

namespace zarvo {

class DirectPresenter final : public Presenter {
public:
    // Whether raster pixels (0x00RRGGBB) can go out as they are on this visual.
    static bool Fits(Display* display, const Visual* visual, int depth);

    DirectPresenter(Display* display, Window window, Visual* visual, int depth);
    ~DirectPresenter();
    DirectPresenter(const DirectPresenter&) = delete;
    DirectPresenter& operator=(const DirectPresenter&) = delete;

    bool Put(const Raster& screen, const std::vector<Rect>& boxes) override;

private:
    Display* display_;
    Window window_;
    Visual* visual_;
    int depth_;
    GC gc_ = nullptr;
};

}  // namespace zarvo
