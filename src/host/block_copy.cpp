// Copies of blocks between rasters, and the picture's columns copied onto the
// screen in batches.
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

Rect CopyBlock(Raster& destination, long long x, long long y, long long width, long long height,
               const Raster& source, long long xSource, long long ySource) {
    if (width <= 0 || height <= 0) return {};
    // Trim each side of the block where it leaves either raster.
    TrimStart(x, xSource, width);
    TrimStart(xSource, x, width);
    TrimStart(y, ySource, height);
    TrimStart(ySource, y, height);
    width = std::min({width, destination.Width() - x, source.Width() - xSource});
    height = std::min({height, destination.Height() - y, source.Height() - ySource});
    if (width <= 0 || height <= 0) return {};

    const int dx = static_cast<int>(x), dy = static_cast<int>(y);
    const int sx = static_cast<int>(xSource), sy = static_cast<int>(ySource);
    const int w = static_cast<int>(width), h = static_cast<int>(height);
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

Rect ScreenAndPicture::MarkColumn(int x) {
    if (x < 0 || x >= screen_.Width()) return {};
    if (marked_.size() != static_cast<std::size_t>(screen_.Width())) {
        marked_.assign(static_cast<std::size_t>(screen_.Width()), 0);
    }
    if (left_ >= right_) {
        left_ = x;
        right_ = x + 1;
    } else {
        left_ = std::min(left_, x);
        right_ = std::max(right_, x + 1);
    }
    marked_[static_cast<std::size_t>(x)] = 1;
    return {x, 0, x + 1, screen_.Height()};
}

void ScreenAndPicture::Settle() {
    if (left_ >= right_) return;
    std::vector<std::pair<int, int>> runs;
    for (int x = left_; x < right_;) {
        if (!marked_[x]) {
            ++x;
            continue;
        }
        const int start = x;
        while (x < right_ && marked_[x]) marked_[x++] = 0;
        runs.emplace_back(start, x);
    }
    left_ = right_ = 0;
    for (int y = 0; y < screen_.Height(); ++y) {
        const Pixel* from = picture_.Row(y);
        Pixel* to = screen_.Row(y);
        for (const auto& [left, right] : runs) std::copy(from + left, from + right, to + left);
    }
}

}  // namespace zarvo
