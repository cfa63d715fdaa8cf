/*
 * Keeps rows of pixels in memory, either owned or lent by a caller, and draws points, lines,
 * fills, blended coverage and block copies into them. Each drawing call clips to the raster and
 * returns the box it touched, empty when nothing landed, so a caller can tell what has to be sent
 * on. Coordinates of points, lines and copies stay 64 bits wide until clipping has made them small
 * enough for int. Column copies from the picture to the screen go in two steps: MarkColumn notes
 * them, and Settle later carries them out together.
 */
#include "host/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace zarvo {

// An empty box adds nothing: taken as it stands, one at the origin would stretch the result to (0,
// 0).
Rect Union(const Rect& a, const Rect& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

// Boxes that miss each other would give crossed edges, such as Left 20 with Right 10; the default
// Rect is returned instead.
Rect Intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
           std::min(a.Bottom, b.Bottom)};
    return r.Empty() ? Rect{} : r;
}

// The pixels come from calloc, so they must go back through free and not delete.
void Raster::Free::operator()(Pixel* p) const { std::free(p); }

Raster::Raster(int width, int height) { Resize(width, height); }

Raster::Raster(const Raster& other) { *this = other; }

// The copy owns its pixels, even when other's are lent, and its rows are packed. Pitches may
// therefore differ, which is why it copies row by row and not as one block.
Raster& Raster::operator=(const Raster& other) {
    if (this == &other) return *this;
    Resize(other.width_, other.height_);
    for (int y = 0; y < height_; ++y) std::copy(other.Row(y), other.Row(y) + width_, Row(y));
    return *this;
}

Raster::Raster(Raster&& other) noexcept { *this = std::move(other); }

Raster& Raster::operator=(Raster&& other) noexcept {
    if (this == &other) return *this;
    // Asked before owned_ is moved away, as the answer decides which pointer data_ takes. Lent
    // pixels are not copied: the pointer passes over, and other is left with no size and no data.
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

// Nothing of the old picture survives: calloc hands the new pixels over as zero. Negative sizes
// count as 0, and a raster with no pixels has a null data_.
void Raster::Resize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    pitch_ = width_;
    // Multiplied as size_t because an int product could overflow: 50000 by 50000 is 2.5 billion.
    const std::size_t pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    owned_.reset();  // the old pixels go back before the new ones are asked for
    if (pixels > 0) {
        owned_.reset(static_cast<Pixel*>(std::calloc(pixels, sizeof(Pixel))));
        if (!owned_) {
            // The size is cleared before the throw, so a caller that catches it holds an empty
            // raster and not a size without pixels behind it.
            width_ = height_ = pitch_ = 0;
            data_ = nullptr;
            throw std::bad_alloc();
        }
    }
    data_ = owned_.get();
}

// Draws into memory that stays the caller's: it must hold height rows of pitch pixels, outlast its
// use here, and is not freed by this class. With zeroed the caller vouches that the pixels are
// already 0, which saves writing them all.
void Raster::UseStorage(Pixel* storage, int width, int height, int pitch, bool zeroed) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    pitch_ = std::max(pitch, width_);
    owned_ = {};  // its memory goes back now
    data_ = storage;
    if (zeroed) return;
    for (int y = 0; y < height_; ++y) std::fill(Row(y), Row(y) + width_, Pixel{0});
}

// The range is tested on the wide values, since narrowing first could bring a far-off point back
// onto the raster.
Rect Raster::Plot(long long x, long long y, Pixel colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    data_[Index(static_cast<int>(x), static_cast<int>(y))] = colour;
    return {static_cast<int>(x), static_cast<int>(y), static_cast<int>(x) + 1,
            static_cast<int>(y) + 1};
}

namespace {

// Beyond this distance from the raster a line is first cut down to the part
// near it, so a wild end point costs no more than an ordinary line.
constexpr long long kNearLimit = 1LL << 16;

// Liang-Barsky: trims the segment to the box; false when nothing is left.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double left, double top,
                 double right, double bottom) {
    const double dx = x1 - x0, dy = y1 - y0;
    double t0 = 0, t1 = 1;
    // For each side, left, right, top and bottom, the point at t is within it while p * t <= q.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side, so it is wholly within it or wholly beyond.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        // A negative p means the segment enters across this side, which raises t0; a positive one
        // means it leaves, which lowers t1. For x from -10 to 10 in a box from 0 to 5, the left
        // gives t0 = 10/20 = 0.5 and the right t1 = 15/20 = 0.75.
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) return false;
    }
    // Both new ends are worked out from the old start, so x0 and y0 are replaced last.
    const double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy;
    x1 = x0 + t1 * dx;
    y1 = y0 + t1 * dy;
    x0 = nx0;
    y0 = ny0;
    return true;
}

}  // namespace

// Replaces far ends in place, and returns false when there is nothing to draw. Ends within the
// limit stay exact, because cutting and rounding can shift a line's slope slightly.
bool Raster::NearEnds(long long& x0, long long& y0, long long& x1, long long& y1) const {
    if (width_ == 0 || height_ == 0) return false;
    const auto far = [this](long long x, long long y) {
        return x < -kNearLimit || y < -kNearLimit || x > width_ + kNearLimit ||
               y > height_ + kNearLimit;
    };
    if (far(x0, y0) || far(x1, y1)) {
        double fx0 = static_cast<double>(x0), fy0 = static_cast<double>(y0);
        double fx1 = static_cast<double>(x1), fy1 = static_cast<double>(y1);
        // The box is two pixels larger than the raster on each side, so a cut end falls outside
        // the visible part.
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

// Turns inclusive ends into a half-open box, hence the + 1: (3, 5) to (9, 5) gives {3, 5, 10, 6}.
// A line off one side gives crossed edges, which callers check with Empty(). NearEnds must come
// first to keep the values within int.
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

    // With both ends on the raster the pixels between them are too, so the test for each pixel can
    // be skipped.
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

// Also appends to changed the pixels that did not have the colour yet, in the order walked; what
// the vector already holds is kept. The box returned still bounds the whole line, changed or not.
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
    // Reads and writes the gathered pixels in walking order, then empties the batch for the next
    // stretch.
    const auto settle = [&] {
        for (int i = 0; i < waiting; ++i) {
            if (*ahead[i].pixel == colour) continue;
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
    // The last batch is seldom full: 70 pixels settle at 32 and 64, and the other 6 here.
    settle();
    return touched;
}

Rect Raster::Fill(const Rect& area, Pixel colour) {
    const Rect r = Intersect(area, Bounds());
    for (int y = r.Top; y < r.Bottom; ++y) {
        Pixel* row = Row(y);
        std::fill(row + r.Left, row + r.Right, colour);
    }
    return r;
}

// Lays colour over the raster by a mask of one byte for each pixel, 0 leaving the old pixel and
// 255 replacing it. The mask's pitch is in bytes.
Rect Raster::Blend(int x, int y, const std::uint8_t* coverage, int width, int height, int pitch,
                   Pixel colour) {
    const Rect r = Intersect({x, y, x + width, y + height}, Bounds());
    const int cr = RedOf(colour), cg = GreenOf(colour), cb = BlueOf(colour);
    for (int py = r.Top; py < r.Bottom; ++py) {
        // Counted from the unclipped y, so a mask placed at y = -3 starts with its row 3; px - x
        // does the same for columns.
        const std::uint8_t* cov = coverage + static_cast<std::ptrdiff_t>(py - y) * pitch;
        Pixel* row = Row(py);
        for (int px = r.Left; px < r.Right; ++px) {
            const int a = cov[px - x];
            if (a == 0) continue;
            const Pixel old = row[px];
            const auto mix = [a](int over, int under) {
                // Adding 127 rounds to nearest instead of down, and a = 255 yields exactly over.
                return (over * a + under * (255 - a) + 127) / 255;
            };
            row[px] = static_cast<Pixel>(mix(cr, RedOf(old)) << 16 | mix(cg, GreenOf(old)) << 8 |
                                         mix(cb, BlueOf(old)));
        }
    }
    return r;
}

namespace {

// Where a span starts before 0 on one raster, drops that part, moving the
// matching start on the other raster along with it.
void TrimStart(long long& start, long long& other, long long& length) {
    if (start >= 0) return;
    // With start -3, other 10 and length 8 this leaves 0, 13 and 5. The length may drop to 0 or
    // below, which CopyBlock tests afterwards.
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
    // Trimming only ever raises the other start, so x stays at 0 or above here.
    TrimStart(xSource, x, width);
    TrimStart(y, ySource, height);
    TrimStart(ySource, y, height);
    width = std::min({width, destination.Width() - x, source.Width() - xSource});
    height = std::min({height, destination.Height() - y, source.Height() - ySource});
    if (width <= 0 || height <= 0) return {};

    // Narrowing has to wait until here, where the trimmed block is known to fit both rasters.
    const int dx = static_cast<int>(x), dy = static_cast<int>(y);
    const int sx = static_cast<int>(xSource), sy = static_cast<int>(ySource);
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    const auto copyRow = [&](int row) {
        const Pixel* from = source.Row(sy + row) + sx;
        Pixel* to = destination.Row(dy + row) + dx;
        if (w == 1) {
            *to = *from;
        } else {
            // memmove, because a sideways copy within one raster can overlap in the same row.
            std::memmove(to, from, static_cast<std::size_t>(w) * sizeof(Pixel));
        }
    };
    // Within one raster, walk the rows so that no source row is overwritten
    // before it has been read.
    if (&destination == &source && dy > sy) {
        // Moving rows 0 to 8 down by one has to begin with 8 to 9; beginning with 0 to 1 would
        // repeat row 0 all the way down.
        for (int row = h - 1; row >= 0; --row) copyRow(row);
    } else {
        for (int row = 0; row < h; ++row) copyRow(row);
    }
    return {dx, dy, dx + w, dy + h};
}

// Returns the column's box at once, though its pixels change only at Settle. Marking a column
// twice costs nothing more.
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

// Copies the picture as it is now, not as it was when a column was marked, so changing the picture
// or drawing over marked columns has to come after this. The picture must be at least as large as
// the screen.
void ScreenAndPicture::Settle() {
    if (left_ >= right_) return;
    std::vector<std::pair<int, int>> runs;
    // Neighbouring marks join into one run, and flags are cleared on the way: columns 3, 4, 5 and
    // 9 become [3, 6) and [9, 10).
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
    // Going row by row with all runs at once walks memory in order, where copying column by column
    // would jump a whole row for each pixel.
    for (int y = 0; y < screen_.Height(); ++y) {
        const Pixel* from = picture_.Row(y);
        Pixel* to = screen_.Row(y);
        for (const auto& [left, right] : runs) std::copy(from + left, from + right, to + left);
    }
}

}  // namespace zarvo
