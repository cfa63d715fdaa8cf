// The parts of the screen drawn since they were last sent to the display.
// A figure's lines each touch a small box and follow one another round the
// centre: merging every box that touches the last would grow one box over the
// whole figure, so two boxes are merged only when their union wastes little.
// The display is sent the boxes' union clipped to the boxes themselves, so a
// box more costs little more than its pixels. A slanting line changes a pixel
// or two a row, which no box fits: its changes are kept as those pixels
// themselves, with the colour they took.
#pragma once

#include <cstddef>
#include <vector>

#include "host/raster.h"

namespace zarvo {

class DamageList {
public:
    // Pixels a merge may add beyond what the two boxes hold: a box more
    // costs about as much as sending this many pixels more.
    static constexpr long long kMergeSlack = 16;
    // A box is merged only with the boxes added last: what is drawn next to
    // one another is drawn one after the other, and looking further back
    // would cost more than the pixels it saves.
    static constexpr std::size_t kRecent = 8;
    // Beyond this many boxes they are sent as their one union.
    static constexpr std::size_t kMostBoxes = 1024;
    // Beyond this many pixels kept one by one they are sent as the box
    // around them all: a long wait between presents keeps no more.
    static constexpr std::size_t kMostDots = 1 << 16;

    // Pixels that have each been set to colour, in the order set.
    struct DotRun {
        Pixel Colour;
        std::size_t First, Count;  // in Dots()
    };

    void Add(Rect box) {
        if (box.Empty()) return;
        for (std::size_t i = boxes_.size(); i > 0 && boxes_.size() - i < kRecent;) {
            --i;
            if (WorthMerging(boxes_[i], box)) {
                box = Union(box, boxes_[i]);
                boxes_.erase(boxes_.begin() + static_cast<std::ptrdiff_t>(i));
                i = boxes_.size();  // the larger box may now reach others
            }
        }
        boxes_.push_back(box);
        if (boxes_.size() > kMostBoxes) {
            Rect all;
            for (const Rect& b : boxes_) all = Union(all, b);
            boxes_.assign(1, all);
        }
    }

    void AddDots(Pixel colour, const std::vector<Dot>& dots) {
        AddDots(colour, dots.data(), dots.size());
    }
    void AddDots(Pixel colour, const Dot* dots, std::size_t count) {
        if (count == 0) return;
        if (dots_.size() + count > kMostDots) {
            const Rect all = Union(Around(dots_.data(), dots_.size()), Around(dots, count));
            dots_.clear();
            runs_.clear();
            Add(all);
            return;
        }
        if (runs_.empty() || runs_.back().Colour != colour)
            runs_.push_back({colour, dots_.size(), 0});
        dots_.insert(dots_.end(), dots, dots + count);
        runs_.back().Count += count;
    }
    // Everything other holds, after what this holds: its pixels set one by
    // one still in their order and colours.
    void AddAll(const DamageList& other) {
        if (Empty()) {
            *this = other;  // as merged already
            return;
        }
        for (const Rect& box : other.boxes_) Add(box);
        for (const DotRun& run : other.runs_)
            AddDots(run.Colour, other.dots_.data() + run.First, run.Count);
    }

    bool Empty() const { return boxes_.empty() && dots_.empty(); }
    const std::vector<Rect>& Boxes() const { return boxes_; }
    const std::vector<Dot>& Dots() const { return dots_; }
    const std::vector<DotRun>& Runs() const { return runs_; }
    void Clear() {
        boxes_.clear();
        dots_.clear();
        runs_.clear();
    }

    static bool WorthMerging(const Rect& a, const Rect& b) {
        const long long covered = a.Area() + b.Area() - Intersect(a, b).Area();
        return Union(a, b).Area() - covered <= kMergeSlack;
    }

private:
    static Rect Around(const Dot* dots, std::size_t count) {
        Rect all;
        for (std::size_t i = 0; i < count; ++i)
            all = Union(all, {dots[i].X, dots[i].Y, dots[i].X + 1, dots[i].Y + 1});
        return all;
    }

    std::vector<Rect> boxes_;
    std::vector<Dot> dots_;
    std::vector<DotRun> runs_;
};

}  // namespace zarvo
