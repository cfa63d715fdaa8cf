// Presents on a 24- or 32-bit display through SDL's window surface: the
// changed boxes copied in, converted where the surface's format is not the
// raster's, and only those rectangles sent to the server.
#pragma once

#include <vector>

#include "host/presenter.h"

struct SDL_Window;

namespace zarvo {

class SurfacePresenter final : public Presenter {
public:
    explicit SurfacePresenter(SDL_Window* window) : window_(window) {}
    bool Put(const Raster& screen, const std::vector<Rect>& boxes) override;

private:
    SDL_Window* window_;
};

}  // namespace zarvo
