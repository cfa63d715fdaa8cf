// The hidden picture as what the show paints into it: bands of one colour
// across its whole width (rows) or its whole height (columns), each over what
// was there before. A colour per row or per column stands for a screen of
// pixels; whatever cannot be held that way turns the picture into plain
// pixels, as it would have been all along.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "host/raster.h"

namespace zarvo {

class BandedPicture {
public:
    // New size, all black, held as bands again.
    void Resize(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    Rect Bounds() const { return {0, 0, width_, height_}; }
    bool HeldAsBands() const { return pixels_.Width() == 0; }

    Pixel At(int x, int y) const;
    // Writes the picture's pixels of row y from left to right (within the
    // picture) at out.
    void ReadRow(int y, int left, int right, Pixel* out) const;

    Rect Fill(const Rect& area, Pixel colour);
    // CopyBlock's rules, with the picture on one side of the copy or both.
    Rect CopyFrom(long long x, long long y, long long width, long long height,
                  const Raster& source, long long xSource, long long ySource);
    Rect CopyWithin(long long x, long long y, long long width, long long height,
                    long long xSource, long long ySource);
    Rect CopyTo(Raster& destination, long long x, long long y, long long width, long long height,
                long long xSource, long long ySource) const;

    // The whole picture as pixels, for looking at: made when asked for while it
    // is held as bands, and kept until it changes.
    const Raster& Pixels() const;

private:
    // Bands of one direction painted one after another with nothing of the
    // other direction between them: a colour for each row (or column) and
    // which of them any band has covered.
    struct Layer {
        bool Rows = true;
        std::vector<Pixel> Colour;
        std::vector<std::uint8_t> Covered;
        std::vector<std::pair<int, int>> Runs;  // of covered lines, [begin, end), in order
        void Cover(int begin, int end, Pixel colour);
        void Uncover(int begin, int end);
        void Recount();
    };

    void Band(bool rows, int begin, int end, Pixel colour);
    // Turns the bands into plain pixels, from here until the next Resize.
    Raster& ToPixels();

    int width_ = 0, height_ = 0;
    std::vector<Layer> layers_;  // lowest first; what no layer covers is black
    Raster pixels_;              // sized only once the picture is no longer bands
    mutable Raster looked_;      // Pixels() of the bands
    mutable bool lookedCurrent_ = false;
};

// The window's raster and the hidden picture's, with the picture's columns
// copied onto the window batched. Column wipes copy one column at a time,
// which walks memory across the grain: the columns are marked instead and
// copied row by row, in runs, the moment either raster is reached again; the
// same pixels at close to the speed of a plain copy. The rasters are reached
// only through this class, so nothing sees or changes them unsettled.
class ScreenAndPicture {
public:
    const Raster& Screen() {
        Settle();
        return screen_;
    }
    Raster& ScreenForDrawing() {
        Settle();
        return screen_;
    }
    // Marked columns only ever write the screen: the picture reads as it is.
    const BandedPicture& Picture() const { return picture_; }
    BandedPicture& PictureForDrawing() {
        Settle();
        return picture_;
    }

    // Whether a copy of the picture's column x onto the window, the whole
    // height, can be batched: both rasters of one size.
    bool Batchable(int height) const {
        return height >= screen_.Height() && screen_.Width() == picture_.Width() &&
               screen_.Height() == picture_.Height();
    }
    // Marks column x to be copied; returns what it will write on the window.
    Rect MarkColumn(int x);

private:
    void Settle();

    Raster screen_;
    BandedPicture picture_;
    std::vector<std::uint8_t> marked_;
    int left_ = 0, right_ = 0;  // marked columns lie in [left, right)
};

}  // namespace zarvo
