// Copies of blocks between rasters.
#include "host/raster.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace zarvo {

namespace {

// Where a span starts before 0 on one raster, drops that part, moving the
// matching start on the other raster along with it.
void TrimStart(long long& start, long long& other, long long& length) {
    if (start >= 0) return;
    other -= start;
    length += start;
    start = 0;
}

}  // namespace

bool ClipBlock(int destinationWidth, int destinationHeight, int sourceWidth, int sourceHeight,
               long long x, long long y, long long width, long long height, long long xSource,
               long long ySource, Block& block) {
    if (width <= 0 || height <= 0) return false;
    // Trim each side of the block where it leaves either raster.
    TrimStart(x, xSource, width);
    TrimStart(xSource, x, width);
    TrimStart(y, ySource, height);
    TrimStart(ySource, y, height);
    width = std::min({width, destinationWidth - x, sourceWidth - xSource});
    height = std::min({height, destinationHeight - y, sourceHeight - ySource});
    if (width <= 0 || height <= 0) return false;
    block = {static_cast<int>(x),       static_cast<int>(y),     static_cast<int>(xSource),
             static_cast<int>(ySource), static_cast<int>(width), static_cast<int>(height)};
    return true;
}

Rect CopyBlock(Raster& destination, long long x, long long y, long long width, long long height,
               const Raster& source, long long xSource, long long ySource) {
    Block b;
    if (!ClipBlock(destination.Width(), destination.Height(), source.Width(), source.Height(), x,
                   y, width, height, xSource, ySource, b)) {
        return {};
    }
    const int dx = b.X, dy = b.Y, sx = b.XSource, sy = b.YSource, w = b.Width, h = b.Height;
    const auto copyRow = [&](int row) {
        const Pixel* from = source.Row(sy + row) + sx;
        Pixel* to = destination.Row(dy + row) + dx;
        if (w == 1) {
            *to = *from;
        } else {
            std::memmove(to, from, static_cast<std::size_t>(w) * sizeof(Pixel));
        }
    };
    // Within one raster, walk the rows so that no source row is overwritten
    // before it has been read.
    if (&destination == &source && dy > sy) {
        for (int row = h - 1; row >= 0; --row) copyRow(row);
    } else {
        for (int row = 0; row < h; ++row) copyRow(row);
    }
    return {dx, dy, dx + w, dy + h};
}

}  // namespace zarvo
