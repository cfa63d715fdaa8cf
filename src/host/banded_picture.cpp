/*
 * Keeps the hidden picture as a stack of row and column layers for as long as painting allows, and
 * as a plain raster after that. Fill and CopyFrom decide which form fits; Band adds to the stack,
 * and ToPixels gives it up. ReadRow is the common way out, used for copies, for the conversion and
 * for the cached view that Pixels returns. An empty pixels_ is what marks the picture as bands, so
 * layers_ and pixels_ must not both hold content. ScreenAndPicture puts off column copies to the
 * screen and carries them out in Settle before either raster can be changed.
 */
#include "host/banded_picture.h"

#include <algorithm>
#include <utility>

namespace zarvo {

namespace {

// Each backdrop leaves at most a layer of each direction in sight; a picture
// painted in stripes of ever other extents is plain pixels well before it costs
// as much as they do.
constexpr std::size_t kMostLayers = 8;

// Colours as pixels of one colour have them, whatever a display keeps in
// the top byte of a screen drawn in its memory.
bool RowIsOneColour(const Pixel* row, int width) {
    // Reads row[0] before anything else, so width must be at least 1. The exclusive or leaves a
    // bit set wherever two pixels differ, and the mask then drops the bits that are not colour.
    return std::all_of(row, row + width,
                       [first = row[0]](Pixel p) { return ((p ^ first) & kColourBits) == 0; });
}

bool SameColours(const Pixel* a, const Pixel* b, int width) {
    return std::equal(a, a + width, b,
                      [](Pixel p, Pixel q) { return ((p ^ q) & kColourBits) == 0; });
}

}  // namespace

// The span must lie within the layer's length; Fill has clipped it by the time Band passes it on.
// Runs is derived from Covered, so each change to Covered ends in a Recount.
void BandedPicture::Layer::Cover(int begin, int end, Pixel colour) {
    std::fill(Colour.begin() + begin, Colour.begin() + end, colour);
    std::fill(Covered.begin() + begin, Covered.begin() + end, std::uint8_t{1});
    Recount();
}

void BandedPicture::Layer::Uncover(int begin, int end) {
    std::fill(Covered.begin() + begin, Covered.begin() + end, std::uint8_t{0});
    Recount();
}

// Rebuilds the runs from the flags: Covered 0 1 1 0 1 gives [1, 3) and [4, 5).
void BandedPicture::Layer::Recount() {
    Runs.clear();
    const int length = static_cast<int>(Covered.size());
    for (int i = 0; i < length;) {
        if (!Covered[i]) {
            ++i;
            continue;
        }
        const int begin = i;
        while (i < length && Covered[i]) ++i;
        Runs.emplace_back(begin, i);
    }
}

void BandedPicture::Resize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    layers_.clear();
    // An empty raster makes HeldAsBands true again, and with no layers the picture reads as black.
    pixels_ = Raster();
    looked_ = Raster();
    lookedCurrent_ = false;
}

// Searches from the top layer down, so the band painted last wins. The point must lie within the
// picture.
Pixel BandedPicture::At(int x, int y) const {
    if (!HeldAsBands()) return pixels_.At(x, y);
    for (auto layer = layers_.rbegin(); layer != layers_.rend(); ++layer) {
        const int at = layer->Rows ? y : x;
        if (layer->Covered[at]) return layer->Colour[at];
    }
    return 0;
}

void BandedPicture::ReadRow(int y, int left, int right, Pixel* out) const {
    if (!HeldAsBands()) {
        std::copy(pixels_.Row(y) + left, pixels_.Row(y) + right, out);
        return;
    }
    // The highest rows layer over this row paints all of it; the columns
    // layers above that one lie over it in their order.
    std::size_t first = layers_.size();
    // Stays black when no rows layer covers y; first then reaches 0 and all the columns layers are
    // laid over black.
    Pixel under = 0;
    while (first > 0) {
        const Layer& layer = layers_[first - 1];
        if (layer.Rows && layer.Covered[y]) {
            under = layer.Colour[y];
            break;
        }
        --first;
    }
    std::fill(out, out + (right - left), under);
    for (std::size_t i = first; i < layers_.size(); ++i) {
        const Layer& layer = layers_[i];
        // A rows layer met here does not cover y, or the search above would have stopped at it.
        if (layer.Rows) continue;
        // begin and end are copies, so clipping them leaves the layer's runs alone. A run [10, 30)
        // read for left 20 and right 40 writes columns 20 to 29 at the start of out.
        for (auto [begin, end] : layer.Runs) {
            begin = std::max(begin, left);
            end = std::min(end, right);
            if (begin < end) {
                std::copy(layer.Colour.data() + begin, layer.Colour.data() + end,
                          out + (begin - left));
            }
        }
    }
}

// Needs a span that is not empty and lies within the picture. Example with rows [0, 10), columns
// [0, 5) and rows [20, 30) stacked: painting columns [0, 5) again adds a fourth layer and empties
// the second, which is removed; the two rows layers then meet and merge, leaving two layers in
// all.
void BandedPicture::Band(bool rows, int begin, int end, Pixel colour) {
    const int length = rows ? height_ : width_;
    if (layers_.empty() || layers_.back().Rows != rows) {
        Layer layer;
        layer.Rows = rows;
        layer.Colour.assign(static_cast<std::size_t>(length), 0);
        layer.Covered.assign(static_cast<std::size_t>(length), 0);
        layers_.push_back(std::move(layer));
    }
    layers_.back().Cover(begin, end, colour);
    // Under a band, what bands of its direction painted before is out of sight
    // for good; a layer covering its whole length hides all beneath it.
    for (std::size_t i = 0; i + 1 < layers_.size(); ++i) {
        if (layers_[i].Rows == rows) layers_[i].Uncover(begin, end);
    }
    const Layer& top = layers_.back();
    if (top.Runs.size() == 1 && top.Runs[0] == std::pair{0, length}) {
        layers_.erase(layers_.begin(), layers_.end() - 1);
    }
    // Has to come before the merge: only once emptied layers are gone do their neighbours of one
    // direction become adjacent.
    std::erase_if(layers_, [](const Layer& layer) { return layer.Runs.empty(); });
    // Layers of one direction that came to meet are one layer: what each
    // covers, the other no longer does.
    for (std::size_t i = 0; i + 1 < layers_.size();) {
        Layer& lower = layers_[i];
        const Layer& upper = layers_[i + 1];
        if (lower.Rows != upper.Rows) {
            ++i;
            continue;
        }
        for (const auto& [b, e] : upper.Runs) {
            std::copy(upper.Colour.begin() + b, upper.Colour.begin() + e, lower.Colour.begin() + b);
            std::fill(lower.Covered.begin() + b, lower.Covered.begin() + e, std::uint8_t{1});
        }
        lower.Recount();
        // i stays put, so that the merged layer is compared with the one that now follows it.
        layers_.erase(layers_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
    if (layers_.size() > kMostLayers) ToPixels();
}

Rect BandedPicture::Fill(const Rect& area, Pixel colour) {
    const Rect r = Intersect(area, Bounds());
    if (r.Empty()) return {};
    // Any change makes the copy kept for Pixels stale, in whichever form the picture is held.
    lookedCurrent_ = false;
    if (!HeldAsBands()) return pixels_.Fill(r, colour);
    // A fill of the whole picture also lands here, as rows over the full height, and Band then
    // drops all the layers beneath it. A rectangle that spans neither direction cannot be a band
    // and forces plain pixels.
    if (r.Left == 0 && r.Right == width_) {
        Band(true, r.Top, r.Bottom, colour);
    } else if (r.Top == 0 && r.Bottom == height_) {
        Band(false, r.Left, r.Right, colour);
    } else {
        ToPixels().Fill(r, colour);
    }
    return r;
}

Rect BandedPicture::CopyFrom(long long x, long long y, long long width, long long height,
                             const Raster& source, long long xSource, long long ySource) {
    Block b;
    if (!ClipBlock(width_, height_, source.Width(), source.Height(), x, y, width, height, xSource,
                   ySource, b)) {
        return {};
    }
    lookedCurrent_ = false;
    const Rect written{b.X, b.Y, b.X + b.Width, b.Y + b.Height};
    if (written != Bounds()) {
        // The arguments go in unclipped, since CopyBlock clips them again with the same sizes and
        // the same result.
        CopyBlock(ToPixels(), x, y, width, height, source, xSource, ySource);
        return written;
    }
    // The whole picture anew: bands again if that is what the source holds.
    const auto sourceRow = [&](int row) { return source.Row(b.YSource + row) + b.XSource; };
    // rows holds while each row is of one colour, columns while each row equals the first; the
    // loop ends once both are disproved. A picture of a single colour satisfies both and is stored
    // as rows.
    bool rows = true, columns = true;
    for (int row = 0; row < height_ && (rows || columns); ++row) {
        const Pixel* from = sourceRow(row);
        rows = rows && RowIsOneColour(from, width_);
        columns = columns && SameColours(from, sourceRow(0), width_);
    }
    layers_.clear();
    if (rows || columns) {
        // Emptying the raster is what switches a picture that had become plain pixels back to
        // bands.
        pixels_ = Raster();
        Layer layer;
        layer.Rows = rows;
        for (int i = 0; i < (rows ? height_ : width_); ++i) {
            // A rows layer takes the first pixel of each row, a columns layer the whole first row.
            layer.Colour.push_back((rows ? sourceRow(i)[0] : sourceRow(0)[i]) & kColourBits);
        }
        layer.Covered.assign(layer.Colour.size(), 1);
        layer.Recount();
        layers_.push_back(std::move(layer));
        return written;
    }
    // Coming from bands, pixels_ has width 0, so this Resize also ends the banded form. A raster
    // of the right size is reused, as every pixel is overwritten.
    if (pixels_.Width() != width_ || pixels_.Height() != height_) pixels_.Resize(width_, height_);
    CopyBlock(pixels_, 0, 0, width_, height_, source, b.XSource, b.YSource);
    return written;
}

Rect BandedPicture::CopyWithin(long long x, long long y, long long width, long long height,
                               long long xSource, long long ySource) {
    Block b;
    // Clipped before ToPixels, so a copy that misses the picture does not cost it its bands.
    if (!ClipBlock(width_, height_, width_, height_, x, y, width, height, xSource, ySource, b)) {
        return {};
    }
    lookedCurrent_ = false;
    Raster& pixels = ToPixels();
    return CopyBlock(pixels, x, y, width, height, pixels, xSource, ySource);
}

Rect BandedPicture::CopyTo(Raster& destination, long long x, long long y, long long width,
                           long long height, long long xSource, long long ySource) const {
    Block b;
    if (!ClipBlock(destination.Width(), destination.Height(), width_, height_, x, y, width, height,
                   xSource, ySource, b)) {
        return {};
    }
    // Goes through ReadRow, so bands are written straight to the destination and the picture keeps
    // its form.
    for (int row = 0; row < b.Height; ++row) {
        ReadRow(b.YSource + row, b.XSource, b.XSource + b.Width,
                destination.Row(b.Y + row) + b.X);
    }
    return {b.X, b.Y, b.X + b.Width, b.Y + b.Height};
}

Raster& BandedPicture::ToPixels() {
    if (!HeldAsBands()) return pixels_;
    // Built in a local raster because ReadRow reads the layers only while pixels_ is empty; sizing
    // pixels_ first would make it read the new raster instead.
    Raster pixels(width_, height_);
    for (int y = 0; y < height_; ++y) ReadRow(y, 0, width_, pixels.Row(y));
    pixels_ = std::move(pixels);
    layers_.clear();
    looked_ = Raster();
    return pixels_;
}

// The reference is to pixels_ or to the cached looked_, so what it shows holds only until the
// picture next changes.
const Raster& BandedPicture::Pixels() const {
    if (!HeldAsBands()) return pixels_;
    if (!lookedCurrent_) {
        looked_.Resize(width_, height_);
        for (int y = 0; y < height_; ++y) ReadRow(y, 0, width_, looked_.Row(y));
        lookedCurrent_ = true;
    }
    return looked_;
}

Rect ScreenAndPicture::MarkColumn(int x) {
    if (x < 0 || x >= screen_.Width()) return {};
    if (marked_.size() != static_cast<std::size_t>(screen_.Width())) {
        marked_.assign(static_cast<std::size_t>(screen_.Width()), 0);
    }
    // An empty range starts afresh at x; otherwise it grows to take x in. Marking 400, 399 and 401
    // gives [399, 402).
    if (left_ >= right_) {
        left_ = x;
        right_ = x + 1;
    } else {
        left_ = std::min(left_, x);
        right_ = std::max(right_, x + 1);
    }
    marked_[static_cast<std::size_t>(x)] = 1;
    // Reported at once, although the pixels are written only by Settle.
    return {x, 0, x + 1, screen_.Height()};
}

// Must run before the picture changes, because marked columns stand for its content at the time of
// marking. With nothing marked it returns at once, which keeps each access cheap.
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
        // The marks were cleared while the run was measured, so marked_ is all zero again for the
        // next batch.
        runs.emplace_back(start, x);
    }
    left_ = right_ = 0;
    for (int y = 0; y < screen_.Height(); ++y) {
        Pixel* to = screen_.Row(y);
        // The picture's columns land at the same x on the screen, which relies on both having one
        // size, as Batchable checks.
        for (const auto& [left, right] : runs) picture_.ReadRow(y, left, right, to + left);
    }
}

}  // namespace zarvo
