/*
 * Clips each changed box to the area raster and window surface share, writes its pixels into the
 * surface, then sends the clipped rectangles in one update.
 */
#include "host/sdl/surface_presenter.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace zarvo {

bool SurfacePresenter::Put(const Raster& screen, const std::vector<Rect>& boxes) {
    // Fetched on every call, because a resize invalidates the earlier surface.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return false;
    // The two sizes can differ: an 800x600 surface with a 1024x768 raster limits boxes to 800x600,
    // keeping reads and writes in bounds.
    const Rect limit{0, 0, std::min(surface->w, screen.Width()),
                     std::min(surface->h, screen.Height())};
    const Uint32 format = surface->format->format;
    const int bytes = surface->format->BytesPerPixel;
    auto* pixels = static_cast<Uint8*>(surface->pixels);
    std::vector<SDL_Rect> rects;
    rects.reserve(boxes.size());
    for (const Rect& box : boxes) {
        const Rect r = Intersect(box, limit);
        if (r.Empty()) continue;
        // The surface's pitch counts bytes and may include row padding; the raster below steps in
        // whole pixels.
        Uint8* to = pixels + static_cast<std::ptrdiff_t>(r.Top) * surface->pitch +
                    static_cast<std::ptrdiff_t>(r.Left) * bytes;
        const Pixel* from = screen.Row(r.Top) + r.Left;
        if (format == SDL_PIXELFORMAT_RGB888) {
            for (int y = 0; y < r.Height(); ++y) {
                std::memcpy(to + static_cast<std::ptrdiff_t>(y) * surface->pitch,
                            from + static_cast<std::ptrdiff_t>(y) * screen.Width(),
                            static_cast<std::size_t>(r.Width()) * sizeof(Pixel));
            }
        } else {
            SDL_ConvertPixels(r.Width(), r.Height(), SDL_PIXELFORMAT_RGB888, from,
                              screen.Width() * static_cast<int>(sizeof(Pixel)), format, to,
                              surface->pitch);
        }
        rects.push_back({r.Left, r.Top, r.Width(), r.Height()});
    }
    if (!rects.empty()) {
        SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
    }
    // Also true when every box was clipped away and nothing was sent.
    return true;
}

}  // namespace zarvo
