// The presenter for a window, as its depth calls for: a colour cube's cells
// on 8 bits or fewer, else X images of the program's own, shared with the
// server where it can be, which the screen raster then draws in directly.
#pragma once

#include <memory>

#include "host/presenter.h"
#include "host/raster.h"
#include "host/x11/stage.h"

namespace zarvo {

class ScreenPresenter {
public:
    // As large as what is drawn, however large the window: a display mode's
    // window beyond the largest size drawn keeps the rest as it is.
    ScreenPresenter(const XTarget& target, int width, int height);
    ~ScreenPresenter();
    ScreenPresenter(const ScreenPresenter&) = delete;
    ScreenPresenter& operator=(const ScreenPresenter&) = delete;

    Presenter& Get() { return *presenter_; }
    // The screen all black at the size drawn, in the memory the display
    // reads where there is some to draw in, else in its own. A new shared
    // segment comes zeroed: black already, and writing the zeros again would
    // only touch every page of it before the first backdrop does.
    void BindScreen(Raster& screen);

private:
    std::unique_ptr<Presenter> presenter_;
    Pixel* storage_ = nullptr;
    int pitch_ = 0;
    bool untouched_ = true;  // the storage is as the kernel gave it: zeros
    int width_, height_;
};

}  // namespace zarvo
