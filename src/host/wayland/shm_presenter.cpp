#include "host/wayland/shm_presenter.h"

#include <algorithm>

namespace zarvo {

ShmPresenter::ShmPresenter(BufferSink& sink, int width, int height)
    : sink_(sink),
      width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      tilesAcross_(static_cast<std::size_t>((width_ + kDamageTile - 1) / kDamageTile)),
      tiles_(tilesAcross_ * static_cast<std::size_t>((height_ + kDamageTile - 1) / kDamageTile)) {}

void ShmPresenter::Put(const Raster& screen, const DamageList& changed) {
    if (overGiven_) {
        // Where it was and where it is both go out: the screen where it no
        // longer lies, the patch where it does.
        overGiven_ = false;
        pending_.Add(overBox_);
        std::swap(over_, nextOver_);
        overBox_ = nextOverBox_;
        pending_.Add(overBox_);
    }
    pending_.AddAll(changed);
    // Sent, or held to go out with the next frame: either way nothing is lost.
    Flush(screen);
}

void ShmPresenter::PutOver(const Raster& patch, int x, int y) {
    // Taken up by the next Put, not before: what waits may go out in
    // between, and must go out as it was.
    nextOver_ = patch;
    nextOverBox_ = {x, y, x + patch.Width(), y + patch.Height()};
    overGiven_ = true;
}

void ShmPresenter::Released(std::size_t index) {
    if (index < buffers_.size()) buffers_[index].Busy = false;
}

void ShmPresenter::FrameDone() { framePending_ = false; }

long ShmPresenter::FreeBuffer() const {
    for (std::size_t i = 0; i < buffers_.size(); ++i) {
        if (!buffers_[i].Busy) return static_cast<long>(i);
    }
    return buffers_.size() < kMostBuffers ? static_cast<long>(buffers_.size()) : -1;
}

void ShmPresenter::CopyIn(Buffer& buffer, const Raster& screen, const DamageList& region) const {
    const Rect limit = Intersect(screen.Bounds(), {0, 0, width_, height_});
    bool underPatch = false;
    // The pixels set one by one first, in their order and colours (the
    // screen's own need not be read for them), then the boxes as the screen
    // holds them now: what a later box covers ends as the screen has it.
    const std::vector<Dot>& dots = region.Dots();
    for (const DamageList::DotRun& run : region.Runs()) {
        const Pixel colour = run.Colour | kOpaque;
        for (std::size_t i = run.First; i < run.First + run.Count; ++i) {
            const Dot& d = dots[i];
            if (d.X < limit.Left || d.Y < limit.Top || d.X >= limit.Right || d.Y >= limit.Bottom)
                continue;
            buffer.Pixels[static_cast<std::size_t>(d.Y) * buffer.Pitch + d.X] = colour;
            underPatch = underPatch || (d.X >= overBox_.Left && d.X < overBox_.Right &&
                                        d.Y >= overBox_.Top && d.Y < overBox_.Bottom);
        }
    }
    for (const Rect& box : region.Boxes()) {
        CopyIn(buffer, screen, box, 0, 0);
        underPatch = underPatch || !Intersect(box, overBox_).Empty();
    }
    if (underPatch && over_.Width() > 0)
        CopyIn(buffer, over_, overBox_, overBox_.Left, overBox_.Top);
}

void ShmPresenter::CopyIn(Buffer& buffer, const Raster& from, const Rect& box, int dx,
                          int dy) const {
    const Rect r = Intersect(Intersect(box, {dx, dy, dx + from.Width(), dy + from.Height()}),
                             {0, 0, width_, height_});
    for (int y = r.Top; y < r.Bottom; ++y) {
        const Pixel* source = from.Row(y - dy) + (r.Left - dx);
        Pixel* to = buffer.Pixels + static_cast<std::size_t>(y) * buffer.Pitch + r.Left;
        for (int x = 0; x < r.Width(); ++x) to[x] = source[x] | kOpaque;
    }
}

void ShmPresenter::Damage(const DamageList& changed) {
    damage_.assign(changed.Boxes().begin(), changed.Boxes().end());
    // The pixels set one by one, as the box around those in each square.
    for (const Dot& d : changed.Dots()) {
        if (d.X < 0 || d.Y < 0 || d.X >= width_ || d.Y >= height_) continue;
        const std::size_t tile = static_cast<std::size_t>(d.Y / kDamageTile) * tilesAcross_ +
                                 static_cast<std::size_t>(d.X / kDamageTile);
        Rect& box = tiles_[tile];
        if (box.Empty()) {
            touched_.push_back(tile);
            box = {d.X, d.Y, d.X + 1, d.Y + 1};
        } else {
            box = {std::min(box.Left, d.X), std::min(box.Top, d.Y), std::max(box.Right, d.X + 1),
                   std::max(box.Bottom, d.Y + 1)};
        }
    }
    for (const std::size_t tile : touched_) {
        damage_.push_back(tiles_[tile]);
        tiles_[tile] = {};
    }
    touched_.clear();
    if (damage_.size() > DamageList::kMostBoxes) {
        Rect all;
        for (const Rect& box : damage_) all = Union(all, box);
        damage_.assign(1, all);
    }
}

void ShmPresenter::Flush(const Raster& screen) {
    if (pending_.Empty() || framePending_) return;
    const long free = FreeBuffer();
    if (free < 0) return;  // all held: the next release lets it go out
    const auto index = static_cast<std::size_t>(free);
    if (index == buffers_.size()) {
        Buffer fresh;
        fresh.Pixels = sink_.NewBuffer(index, width_, height_, fresh.Pitch);
        if (fresh.Pixels == nullptr) {
            if (buffers_.empty()) pending_.Clear();  // nowhere to show anything
            return;
        }
        // A new buffer holds nothing of the screen yet.
        fresh.Stale.Add({0, 0, width_, height_});
        buffers_.push_back(std::move(fresh));
    }
    Buffer& buffer = buffers_[index];
    CopyIn(buffer, screen, buffer.Stale);
    CopyIn(buffer, screen, pending_);
    buffer.Stale.Clear();
    for (std::size_t i = 0; i < buffers_.size(); ++i) {
        if (i != index) buffers_[i].Stale.AddAll(pending_);
    }
    buffer.Busy = true;
    framePending_ = true;
    Damage(pending_);
    sink_.Commit(index, damage_);
    pending_.Clear();
}

}  // namespace zarvo
