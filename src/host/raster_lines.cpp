// Lines on a raster: a wild end point first cut down to the part near the
// raster, then every pixel of the line walked, noting what changed where
// asked.
#include "host/raster.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zarvo {

namespace {

// Beyond this distance from the raster a line is first cut down to the part
// near it, so a wild end point costs no more than an ordinary line.
constexpr long long kNearLimit = 1LL << 16;

// Liang-Barsky: trims the segment to the box; false when nothing is left.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double left, double top,
                 double right, double bottom) {
    const double dx = x1 - x0, dy = y1 - y0;
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) return false;
    }
    const double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy;
    x1 = x0 + t1 * dx;
    y1 = y0 + t1 * dy;
    x0 = nx0;
    y0 = ny0;
    return true;
}

}  // namespace

bool Raster::NearEnds(long long& x0, long long& y0, long long& x1, long long& y1) const {
    if (width_ == 0 || height_ == 0) return false;
    const auto far = [this](long long x, long long y) {
        return x < -kNearLimit || y < -kNearLimit || x > width_ + kNearLimit ||
               y > height_ + kNearLimit;
    };
    if (far(x0, y0) || far(x1, y1)) {
        double fx0 = static_cast<double>(x0), fy0 = static_cast<double>(y0);
        double fx1 = static_cast<double>(x1), fy1 = static_cast<double>(y1);
        if (!ClipSegment(fx0, fy0, fx1, fy1, -2.0, -2.0, width_ + 2.0, height_ + 2.0)) {
            return false;
        }
        x0 = std::llround(fx0);
        y0 = std::llround(fy0);
        x1 = std::llround(fx1);
        y1 = std::llround(fy1);
    }
    return true;
}

Rect Raster::LineBounds(long long x0, long long y0, long long x1, long long y1) const {
    return {static_cast<int>(std::max(0LL, std::min(x0, x1))),
            static_cast<int>(std::max(0LL, std::min(y0, y1))),
            static_cast<int>(std::min<long long>(width_, std::max(x0, x1) + 1)),
            static_cast<int>(std::min<long long>(height_, std::max(y0, y1) + 1))};
}

Rect Raster::DrawLine(long long x0, long long y0, long long x1, long long y1, Pixel colour) {
    if (!NearEnds(x0, y0, x1, y1)) return {};

    const Rect touched = LineBounds(x0, y0, x1, y1);
    if (touched.Empty()) return {};

    const bool inside = x0 >= 0 && x1 >= 0 && y0 >= 0 && y1 >= 0 && x0 < width_ && x1 < width_ &&
                        y0 < height_ && y1 < height_;
    // Held apart from the members: a store through a pixel pointer could
    // otherwise be taken to change them, and each read again.
    Pixel* const data = data_;
    const long long pitch = pitch_, width = width_, height = height_;
    WalkLine(x0, y0, x1, y1, [&](long long x, long long y) {
        if (inside || (x >= 0 && y >= 0 && x < width && y < height)) data[y * pitch + x] = colour;
    });
    return touched;
}

Rect Raster::DrawLine(long long x0, long long y0, long long x1, long long y1, Pixel colour,
                      std::vector<Dot>& changed) {
    if (!NearEnds(x0, y0, x1, y1)) return {};
    const Rect touched = LineBounds(x0, y0, x1, y1);
    if (touched.Empty()) return {};
    // A slanting line's pixels each lie on a row of their own, most of them
    // far from the cache: asked for a stretch ahead, they come in together
    // rather than one after the other, each read waiting on the one before.
    struct Ahead {
        Pixel* pixel;
        Dot at;
    };
    constexpr int kAhead = 32;
    Ahead ahead[kAhead];
    int waiting = 0;
    const auto settle = [&] {
        for (int i = 0; i < waiting; ++i) {
            if (((*ahead[i].pixel ^ colour) & kColourBits) == 0) continue;
            *ahead[i].pixel = colour;
            changed.push_back(ahead[i].at);
        }
        waiting = 0;
    };
    Pixel* const data = data_;
    const long long pitch = pitch_, width = width_, height = height_;
    WalkLine(x0, y0, x1, y1, [&](long long x, long long y) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        Pixel* pixel = data + y * pitch + x;
        __builtin_prefetch(pixel, 1);
        ahead[waiting++] = {pixel, {static_cast<int>(x), static_cast<int>(y)}};
        if (waiting == kAhead) settle();
    });
    settle();
    return touched;
}

}  // namespace zarvo
