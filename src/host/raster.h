// The show's pixels: 32-bit rasters in memory, one for the screen and one for
// the hidden picture. Every operation clips at the edges and reports the
// rectangle it touched, so a presenter can send only what changed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace zarvo {

// 0x00RRGGBB: the layout a 24- or 32-bit display takes without conversion.
// The top byte is the display's, never the show's: a raster drawn in a
// display's memory may find it set (an alpha a compositor's tools read), and
// two pixels are of one colour when their low three bytes are.
using Pixel = std::uint32_t;
constexpr Pixel kColourBits = 0xFFFFFFu;

constexpr Pixel PixelOf(std::int32_t colour) {
    const auto c = static_cast<std::uint32_t>(colour);
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
constexpr int RedOf(Pixel p) { return static_cast<int>((p >> 16) & 0xFFu); }
constexpr int GreenOf(Pixel p) { return static_cast<int>((p >> 8) & 0xFFu); }
constexpr int BlueOf(Pixel p) { return static_cast<int>(p & 0xFFu); }

// Half-open: Left <= x < Right, Top <= y < Bottom.
struct Rect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;

    bool Empty() const { return Right <= Left || Bottom <= Top; }
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    long long Area() const { return Empty() ? 0 : 1LL * Width() * Height(); }
    bool operator==(const Rect&) const = default;
};

// One pixel's place.
struct Dot {
    int X = 0, Y = 0;
    bool operator==(const Dot&) const = default;
};

Rect Union(const Rect& a, const Rect& b);
Rect Intersect(const Rect& a, const Rect& b);

class Raster {
public:
    Raster() = default;
    Raster(int width, int height);
    // A copy always owns its pixels, wherever the original's live.
    Raster(const Raster& other);
    Raster& operator=(const Raster& other);
    Raster(Raster&& other) noexcept;
    Raster& operator=(Raster&& other) noexcept;
    ~Raster() = default;

    // New size, all black, in storage of the raster's own.
    void Resize(int width, int height);
    // New size, all black, drawn in storage that someone else owns and keeps
    // alive until the raster is resized again or goes away: the memory a
    // display reads straight from, say. pitch is in pixels, at least width.
    // Storage known to hold zeros already (fresh from the kernel) is left as
    // it is.
    void UseStorage(Pixel* storage, int width, int height, int pitch, bool zeroed = false);
    // The same pixels, moved: drawing goes on in storage of someone else's
    // that holds them already (a display's next buffer), at the same size.
    void MoveToStorage(Pixel* storage, int pitch);
    bool OwnsStorage() const { return data_ == nullptr || data_ == owned_.get(); }

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Pitch() const { return pitch_; }  // pixels from one row to the next
    Rect Bounds() const { return {0, 0, width_, height_}; }
    Pixel At(int x, int y) const { return data_[Index(x, y)]; }
    const Pixel* Row(int y) const { return data_ + Index(0, y); }
    Pixel* Row(int y) { return data_ + Index(0, y); }

    Rect Plot(long long x, long long y, Pixel colour);
    // Every pixel of the 1-pixel line from one end to the other, both ends
    // included; only what falls on the raster is drawn.
    Rect DrawLine(long long x0, long long y0, long long x1, long long y1, Pixel colour);
    // The same line, adding to changed each pixel it changed, in the order
    // drawn: what is to be sent again. A line over one of its own colour
    // changes nothing, whatever the display keeps in the top byte.
    Rect DrawLine(long long x0, long long y0, long long x1, long long y1, Pixel colour,
                  std::vector<Dot>& changed);
    // The ends DrawLine walks between: a line from far away is first cut
    // down to the part near the raster. False when none of it is near.
    bool NearEnds(long long& x0, long long& y0, long long& x1, long long& y1) const;
    Rect Fill(const Rect& area, Pixel colour);
    // Lays colour over the raster with the given 0-255 coverage per pixel:
    // anti-aliased glyphs whose background stays what it was.
    Rect Blend(int x, int y, const std::uint8_t* coverage, int width, int height, int pitch,
               Pixel colour);

private:
    // The part of the raster a line between those ends can reach.
    Rect LineBounds(long long x0, long long y0, long long x1, long long y1) const;
    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch_) +
               static_cast<std::size_t>(x);
    }

    int width_ = 0;
    int height_ = 0;
    int pitch_ = 0;
    struct Free {
        void operator()(Pixel* p) const;
    };
    Pixel* data_ = nullptr;  // owned_'s, or the storage given
    // From calloc: a screen's worth comes as pages the kernel zeroes when
    // first touched, not as zeros written over all of it at once.
    std::unique_ptr<Pixel[], Free> owned_;
};

// Calls visit(x, y) for every pixel of the 1-pixel line between two points,
// both ends included, always walking from the same end so a line is the same
// pixels either way round. The ends must be near enough for their distances
// to fit in a long long twice over.
template <typename Visit>
void WalkLine(long long x0, long long y0, long long x1, long long y1, Visit&& visit) {
    if (y1 < y0 || (y1 == y0 && x1 < x0)) {
        const long long tx = x0, ty = y0;
        x0 = x1;
        y0 = y1;
        x1 = tx;
        y1 = ty;
    }
    const long long dx = x1 > x0 ? x1 - x0 : x0 - x1, dy = -(y1 - y0);
    const long long sx = x0 < x1 ? 1 : -1;
    long long err = dx + dy;
    long long x = x0, y = y0;
    for (;;) {
        visit(x, y);
        if (x == x1 && y == y1) break;
        const long long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            ++y;
        }
    }
}

// A block copy cut down to what lies inside both rasters.
struct Block {
    int X = 0, Y = 0, XSource = 0, YSource = 0, Width = 0, Height = 0;
};
// False when nothing of it does.
bool ClipBlock(int destinationWidth, int destinationHeight, int sourceWidth, int sourceHeight,
               long long x, long long y, long long width, long long height, long long xSource,
               long long ySource, Block& block);

// Copies a width x height block from source at (xSource, ySource) to
// destination at (x, y). Whatever lies outside either raster is left out; the
// two may be the same raster. Returns the rectangle written in destination.
Rect CopyBlock(Raster& destination, long long x, long long y, long long width, long long height,
               const Raster& source, long long xSource, long long ySource);

}  // namespace zarvo
