/*
 * Picks the presenter by the window's depth and, where that presenter has storage to draw in,
 * lends it to the screen raster.
 */
#include "host/x11/presenters.h"

#include <X11/Xlib.h>

#include "host/x11/palette_presenter.h"
#include "host/x11/surface_presenter.h"

namespace zarvo {

ScreenPresenter::ScreenPresenter(const XTarget& target, int width, int height)
    : width_(width), height_(height) {
    // storage_ stays null here, so BindScreen gives the raster memory of its own.
    if (target.Depth <= 8) {
        presenter_ =
            std::make_unique<PalettePresenter>(target.Display, target.Window, width, height);
        return;
    }
    auto surface = std::make_unique<SurfacePresenter>(target.Display, target.Window, width, height);
    storage_ = surface->Storage();
    pitch_ = surface->StoragePitch();
    presenter_ = std::move(surface);
}

ScreenPresenter::~ScreenPresenter() = default;

void ScreenPresenter::BindScreen(Raster& screen) {
    if (storage_ != nullptr) {
        screen.UseStorage(storage_, width_, height_, pitch_, untouched_);
        // Later binds find the last show's pixels there, so only the first may pass for zeros.
        untouched_ = false;
    } else {
        screen.Resize(width_, height_);
    }
}

}  // namespace zarvo
