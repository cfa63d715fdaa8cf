#include "host/wayland/shm_presenter.h"

#include <algorithm>
#include <cstring>

namespace zarvo {

ShmPresenter::ShmPresenter(BufferSink& sink, int width, int height)
    : sink_(sink), width_(std::max(width, 1)), height_(std::max(height, 1)) {}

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
    // Pixels set one by one are damage of a pixel each; neighbours merge
    // into small boxes as boxes do, so a figure's line is a few boxes.
    for (const Rect& box : changed.Boxes()) pending_.Add(box);
    for (const Dot& d : changed.Dots()) pending_.Add({d.X, d.Y, d.X + 1, d.Y + 1});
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

void ShmPresenter::AddAll(DamageList& to, const DamageList& from) {
    for (const Rect& box : from.Boxes()) to.Add(box);
}

void ShmPresenter::CopyIn(Buffer& buffer, const Raster& screen, const DamageList& region) const {
    bool underPatch = false;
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
    if (r.Empty()) return;
    const std::size_t bytes = static_cast<std::size_t>(r.Width()) * sizeof(Pixel);
    for (int y = r.Top; y < r.Bottom; ++y) {
        std::memcpy(buffer.Pixels + static_cast<std::size_t>(y) * buffer.Pitch + r.Left,
                    from.Row(y - dy) + (r.Left - dx), bytes);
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
    AddAll(buffer.Stale, pending_);
    CopyIn(buffer, screen, buffer.Stale);
    buffer.Stale.Clear();
    for (std::size_t i = 0; i < buffers_.size(); ++i) {
        if (i != index) AddAll(buffers_[i].Stale, pending_);
    }
    buffer.Busy = true;
    framePending_ = true;
    ++commits_;
    sink_.Commit(index, pending_.Boxes());
    pending_.Clear();
}

}  // namespace zarvo
