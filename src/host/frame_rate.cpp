/*
 * Counts presents and waiting time over spans of at least a second, turns them into two lines of
 * text and lays these over a copy of the screen's pixels. Start opens a count, Update renews the
 * text and marks the lettering stale, and Compose letters again only when it is stale or the
 * screen's size has changed. The screen itself is only read.
 */
#include "host/frame_rate.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace zarvo {

namespace {

// Where XScreenSaver's display modes put theirs: this far in from the left
// and up from the bottom.
constexpr int kInset = 10;
// The widest lines the figures make: a present at most once a refresh, and
// no more than the whole time busy.
constexpr std::string_view kWidest[] = {"FPS:  1000.0", "Load: 100.0%"};
constexpr int kLines = 2;
constexpr Pixel kWhite = 0xFFFFFF;

}  // namespace

void FrameRate::Start(double now, double waited) {
    since_ = now;
    waitedSince_ = waited;
    frames_ = 0;
    text_ = "FPS: ...";
}

bool FrameRate::Update(double now, double waited) {
    const double elapsed = now - since_;
    if (elapsed < kEvery) return false;
    const double busy = 1 - (waited - waitedSince_) / elapsed;
    // With 0.25 s waited in a span of 1 s, busy is 0.75 and the load 75.0%. The clamp holds the
    // figure within 0 to 100 when the two clocks disagree slightly.
    const double load = 100 * std::clamp(busy, 0.0, 1.0);
    char line[64];
    std::snprintf(line, sizeof line, "FPS:  %.1f\nLoad: %.1f%%",
                  static_cast<double>(frames_) / elapsed, load);
    since_ = now;
    waitedSince_ = waited;
    frames_ = 0;
    // The new span has already begun above, so figures that come out the same still start a fresh
    // count.
    if (text_ == line) return false;
    text_ = line;
    return true;
}

FrameRateOverlay::FrameRateOverlay(Pen pen, std::function<double()> waited)
    : pen_(std::move(pen)), waited_(std::move(waited)) {
    style_.Face = "monospace";
    style_.Points = 18;
    style_.Bold = true;
    style_.Fore = RGB(255, 255, 255);
}

void FrameRateOverlay::Start(double now) {
    rate_.Start(now, waited_());
    lettered_ = false;
    fresh_ = true;
}

bool FrameRateOverlay::Update(double now) {
    if (rate_.Update(now, waited_())) lettered_ = false;
    // Stays true until Compose has lettered the text, so a change that was not sent yet is
    // reported again.
    const bool changed = fresh_ || !lettered_;
    fresh_ = false;
    return changed;
}

bool FrameRateOverlay::Touched(const DamageList& changed) const {
    if (box_.Empty()) return false;
    for (const Rect& box : changed.Boxes()) {
        if (!Intersect(box, box_).Empty()) return true;
    }
    return std::any_of(changed.Dots().begin(), changed.Dots().end(), [this](const Dot& d) {
        // Right and bottom edges are outside: a dot at X == box_.Right does not touch the text.
        return d.X >= box_.Left && d.X < box_.Right && d.Y >= box_.Top && d.Y < box_.Bottom;
    });
}

void FrameRateOverlay::Place(int width, int height) {
    screenWidth_ = width;
    screenHeight_ = height;
    if (lineHeight_ == 0) {
        // Measured once, on the widest lines: the place stays put however
        // the figures change.
        Raster scratch(1024, 256);
        for (const std::string_view line : kWidest) {
            const Rect drawn = pen_(scratch, 0, 0, line, style_);
            lineHeight_ = std::max(lineHeight_, drawn.Height());
            textWidth_ = std::max(textWidth_, drawn.Width());
        }
    }
    // On a screen 600 high with lines of 20 the block runs from 550 to 590. On a small screen it
    // can reach past the edges, and box_ keeps the part inside.
    block_ = {kInset, height - kInset - kLines * lineHeight_, kInset + textWidth_, height - kInset};
    box_ = lineHeight_ > 0 ? Intersect(block_, {0, 0, width, height}) : Rect{};
    mask_.Resize(box_.Width(), box_.Height());
    patch_.Resize(box_.Width(), box_.Height());
    lettered_ = false;
}

void FrameRateOverlay::Letter() {
    lettered_ = true;
    mask_.Fill(mask_.Bounds(), 0);
    const std::string& text = rate_.Text();
    std::vector<std::string_view> lines;
    // The last line has no '\n', so end becomes the text's size and at passes it, which ends the
    // loop.
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.emplace_back(text.data() + at, end - at);
        at = end + 1;
    }
    // The last line at the bottom, as theirs.
    const int first = block_.Bottom - static_cast<int>(lines.size()) * lineHeight_;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int top = first + static_cast<int>(i) * lineHeight_;
        // The mask starts at box_, not at block_: where the screen cuts the block's top off, top -
        // box_.Top is negative and the line begins above the mask.
        pen_(mask_, static_cast<float>(block_.Left - box_.Left), static_cast<float>(top - box_.Top),
             lines[i], style_);
    }
    // White on black: each pixel's red is the text's coverage there.
    coverage_.resize(static_cast<std::size_t>(mask_.Width()) * mask_.Height());
    for (int y = 0; y < mask_.Height(); ++y) {
        const Pixel* row = mask_.Row(y);
        for (int x = 0; x < mask_.Width(); ++x) {
            coverage_[static_cast<std::size_t>(y) * mask_.Width() + x] =
                static_cast<std::uint8_t>(RedOf(row[x]));
        }
    }
}

const Raster& FrameRateOverlay::Compose(const Raster& screen) {
    // The stored size starts at -1, so the first call places the text. This must come before
    // Letter, as Place resizes the mask and marks the lettering stale.
    if (screen.Width() != screenWidth_ || screen.Height() != screenHeight_)
        Place(screen.Width(), screen.Height());
    if (!lettered_) Letter();
    CopyBlock(patch_, 0, 0, box_.Width(), box_.Height(), screen, box_.Left, box_.Top);
    patch_.Blend(0, 0, coverage_.data(), patch_.Width(), patch_.Height(), patch_.Width(), kWhite);
    return patch_;
}

}  // namespace zarvo
