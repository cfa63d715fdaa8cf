/*
 * Manages the memory behind a raster and does its clipped plotting, filling and blending. Pixels
 * live either in a zeroed block the raster owns or in storage lent by someone else, and drawing
 * goes through one data pointer and a pitch, so it works alike on both. Fill and Blend first cut
 * their area to the bounds, then write row by row and return the clipped rectangle for the caller
 * to send on.
 */
#include "host/raster.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

namespace zarvo {

// An empty operand is skipped, not merged, so Rect{} does not drag the result to the origin: with
// {5, 5, 8, 8} it gives {5, 5, 8, 8}, not {0, 0, 8, 8}.
Rect Union(const Rect& a, const Rect& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

Rect Intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
           std::min(a.Bottom, b.Bottom)};
    // Disjoint inputs leave edges crossed, such as Left 10 and Right 8; returning Rect{} keeps
    // Fill from handing std::fill a reversed range.
    return r.Empty() ? Rect{} : r;
}

void Raster::Free::operator()(Pixel* p) const { std::free(p); }

Raster::Raster(int width, int height) { Resize(width, height); }

Raster::Raster(const Raster& other) { *this = other; }

Raster& Raster::operator=(const Raster& other) {
    if (this == &other) return *this;
    Resize(other.width_, other.height_);
    // Row by row, because the source's pitch may be wider than the new one, which equals the
    // width.
    for (int y = 0; y < height_; ++y) std::copy(other.Row(y), other.Row(y) + width_, Row(y));
    return *this;
}

Raster::Raster(Raster&& other) noexcept { *this = std::move(other); }

Raster& Raster::operator=(Raster&& other) noexcept {
    if (this == &other) return *this;
    // Must be asked before owned_ is moved from, since the answer compares data_ with it.
    const bool owned = other.OwnsStorage();
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    pitch_ = std::exchange(other.pitch_, 0);
    owned_ = std::move(other.owned_);
    // Owned pixels stay where they were.
    data_ = owned ? owned_.get() : other.data_;
    other.data_ = nullptr;
    return *this;
}

void Raster::Resize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    pitch_ = width_;
    const std::size_t pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    owned_.reset();  // the old pixels go back before the new ones are asked for
    if (pixels > 0) {
        owned_.reset(static_cast<Pixel*>(std::calloc(pixels, sizeof(Pixel))));
        if (!owned_) {
            // Leaves a valid empty raster behind for whoever catches the exception.
            width_ = height_ = pitch_ = 0;
            data_ = nullptr;
            throw std::bad_alloc();
        }
    }
    data_ = owned_.get();
}

void Raster::UseStorage(Pixel* storage, int width, int height, int pitch, bool zeroed) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    pitch_ = std::max(pitch, width_);
    owned_ = {};  // its memory goes back now
    data_ = storage;
    if (zeroed) return;
    // Only the width is cleared; pixels between width and pitch keep what they held.
    for (int y = 0; y < height_; ++y) std::fill(Row(y), Row(y) + width_, Pixel{0});
}

void Raster::MoveToStorage(Pixel* storage, int pitch) {
    owned_ = {};
    data_ = storage;
    pitch_ = std::max(pitch, width_);
}

Rect Raster::Plot(long long x, long long y, Pixel colour) {
    // Compared as long long before narrowing, so a far-off coordinate cannot wrap onto the raster.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    data_[Index(static_cast<int>(x), static_cast<int>(y))] = colour;
    return {static_cast<int>(x), static_cast<int>(y), static_cast<int>(x) + 1,
            static_cast<int>(y) + 1};
}

Rect Raster::Fill(const Rect& area, Pixel colour) {
    const Rect r = Intersect(area, Bounds());
    for (int y = r.Top; y < r.Bottom; ++y) {
        Pixel* row = Row(y);
        std::fill(row + r.Left, row + r.Right, colour);
    }
    return r;
}

Rect Raster::Blend(int x, int y, const std::uint8_t* coverage, int width, int height, int pitch,
                   Pixel colour) {
    const Rect r = Intersect({x, y, x + width, y + height}, Bounds());
    const int cr = RedOf(colour), cg = GreenOf(colour), cb = BlueOf(colour);
    for (int py = r.Top; py < r.Bottom; ++py) {
        // Rows clipped off the top are skipped in the coverage too: with y = -3, row 0 reads
        // coverage row 3.
        const std::uint8_t* cov = coverage + static_cast<std::ptrdiff_t>(py - y) * pitch;
        Pixel* row = Row(py);
        for (int px = r.Left; px < r.Right; ++px) {
            const int a = cov[px - x];
            if (a == 0) continue;
            const Pixel old = row[px];
            const auto mix = [a](int over, int under) {
                // Adding 127 rounds to nearest: 255 over 0 at coverage 128 gives 32767 / 255 =
                // 128, and coverage 255 gives exactly the new colour.
                return (over * a + under * (255 - a) + 127) / 255;
            };
            row[px] = static_cast<Pixel>(mix(cr, RedOf(old)) << 16 | mix(cg, GreenOf(old)) << 8 |
                                         mix(cb, BlueOf(old)));
        }
    }
    return r;
}

}  // namespace zarvo
