#include "host/wayland/shm_presenter.h"

#include <algorithm>

namespace zarvo {

ShmPresenter::ShmPresenter(BufferSink& sink, int width, int height, double releaseWait)
    : sink_(sink),
      width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      releaseWait_(releaseWait),
      tilesAcross_(static_cast<std::size_t>((width_ + kDamageTile - 1) / kDamageTile)),
      tiles_(tilesAcross_ * static_cast<std::size_t>((height_ + kDamageTile - 1) / kDamageTile)) {}

void ShmPresenter::Bind(Raster& screen) {
    const bool first = screen_ == nullptr;
    screen_ = &screen;
    if (first) {
        back_ = Make();
        if (back_ >= 0) {
            // It is the screen, all black as the kernel gave it.
            Buffer& buffer = buffers_[static_cast<std::size_t>(back_)];
            buffer.Stale.Clear();
            screen.UseStorage(buffer.Pixels, width_, height_, buffer.Pitch, true);
        } else {
            own_.Resize(width_, height_);
            screen.UseStorage(own_.Row(0), width_, height_, own_.Pitch(), true);
        }
        return;
    }
    // Black again where it is drawn; every other buffer then differs from it.
    if (back_ >= 0) {
        const Buffer& buffer = buffers_[static_cast<std::size_t>(back_)];
        screen.UseStorage(buffer.Pixels, width_, height_, buffer.Pitch);
    } else {
        screen.UseStorage(own_.Row(0), width_, height_, own_.Pitch());
    }
    for (std::size_t i = 0; i < buffers_.size(); ++i) {
        if (static_cast<long>(i) != back_) buffers_[i].Stale.Add({0, 0, width_, height_});
    }
}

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

long ShmPresenter::FreeBuffer(long but) const {
    for (std::size_t i = 0; i < buffers_.size(); ++i) {
        if (!buffers_[i].Busy && static_cast<long>(i) != but) return static_cast<long>(i);
    }
    return buffers_.size() < kMostBuffers ? static_cast<long>(buffers_.size()) : -1;
}

long ShmPresenter::Make() {
    const std::size_t index = buffers_.size();
    if (index >= kMostBuffers) return -1;
    Buffer fresh;
    fresh.Pixels = sink_.NewBuffer(index, width_, height_, fresh.Pitch);
    if (fresh.Pixels == nullptr) return -1;
    // A new buffer holds nothing of the screen yet.
    fresh.Stale.Add({0, 0, width_, height_});
    buffers_.push_back(std::move(fresh));
    return static_cast<long>(index);
}

void ShmPresenter::Flush(const Raster&) {
    if (screen_ == nullptr) pending_.Clear();  // no screen drawn in a buffer yet
    if (pending_.Empty() || framePending_) return;
    long index = back_;
    if (index < 0) {
        // Drawn apart: into a buffer the compositor has let go of.
        index = FreeBuffer(-1);
        if (index == static_cast<long>(buffers_.size())) index = Make();
        if (index < 0) {
            if (buffers_.empty()) pending_.Clear();  // nowhere to show anything
            return;
        }
        Buffer& buffer = buffers_[static_cast<std::size_t>(index)];
        buffer.Stale.AddAll(pending_);
        CopyScreen(buffer.Pixels, buffer.Pitch, buffer.Stale);
    } else {
        // What the show drew since the last commit.
        Opaque(buffers_[static_cast<std::size_t>(index)], pending_);
    }
    Buffer& buffer = buffers_[static_cast<std::size_t>(index)];
    LayPatch(buffer);
    buffer.Busy = true;
    framePending_ = true;
    Damage(pending_);
    sink_.Commit(static_cast<std::size_t>(index), damage_);
    for (std::size_t i = 0; i < buffers_.size(); ++i) {
        if (static_cast<long>(i) != index) buffers_[i].Stale.AddAll(pending_);
    }
    buffer.Stale.Clear();
    buffer.Stale.Add(laid_);
    pending_.Clear();
    committed_ = index;
    MoveBack();
}

void ShmPresenter::MoveBack() {
    // Drawn apart, the screen stays where it is until another is let go.
    long next = FreeBuffer(committed_);
    if (next == static_cast<long>(buffers_.size())) {
        // The second of two is made at once; a third only once the
        // compositor has not let go of the other within the wait.
        next = -1;
        if (buffers_.size() < 2) next = Make();
    }
    if (next < 0 && back_ >= 0) {
        // A compositor that holds the buffer it shows until the next comes
        // lets go of it as it takes the commit.
        if (sink_.AwaitRelease(releaseWait_)) next = FreeBuffer(-1);
        if (next == static_cast<long>(buffers_.size())) next = -1;
        if (next < 0) next = Make();
    }
    if (next >= 0) {
        DrawIn(next);
    } else if (back_ >= 0) {
        // Every buffer held: the screen in memory of its own until one comes back.
        own_.Resize(width_, height_);
        DamageList all;
        all.Add({0, 0, width_, height_});
        CopyScreen(own_.Row(0), own_.Pitch(), all);
        back_ = -1;
        screen_->MoveToStorage(own_.Row(0), own_.Pitch());
    }
}

void ShmPresenter::DrawIn(long index) {
    Buffer& buffer = buffers_[static_cast<std::size_t>(index)];
    CopyScreen(buffer.Pixels, buffer.Pitch, buffer.Stale);
    buffer.Stale.Clear();
    back_ = index;
    screen_->MoveToStorage(buffer.Pixels, buffer.Pitch);
    if (own_.Width() > 0) own_.Resize(0, 0);
}

void ShmPresenter::CopyScreen(Pixel* pixels, int pitch, const DamageList& region) const {
    const Rect limit{0, 0, width_, height_};
    const Buffer* from = back_ >= 0 ? &buffers_[static_cast<std::size_t>(back_)] : nullptr;
    for (const Dot& d : region.Dots()) {
        if (d.X < 0 || d.Y < 0 || d.X >= width_ || d.Y >= height_) continue;
        Pixel p = 0;
        if (from == nullptr) {
            p = own_.At(d.X, d.Y);
        } else if (d.X >= laid_.Left && d.X < laid_.Right && d.Y >= laid_.Top &&
                   d.Y < laid_.Bottom) {
            p = under_.At(d.X - laid_.Left, d.Y - laid_.Top);
        } else {
            p = from->Pixels[static_cast<std::size_t>(d.Y) * from->Pitch + d.X];
        }
        pixels[static_cast<std::size_t>(d.Y) * pitch + d.X] = p | kOpaque;
    }
    for (const Rect& box : region.Boxes()) CopyBox(pixels, pitch, Intersect(box, limit));
}

void ShmPresenter::CopyBox(Pixel* pixels, int pitch, const Rect& box) const {
    if (box.Empty()) return;
    const auto copy = [&](const Pixel* source, int sourcePitch, const Rect& r, int dx, int dy) {
        for (int y = r.Top; y < r.Bottom; ++y) {
            const Pixel* in = source + static_cast<std::size_t>(y - dy) * sourcePitch + (r.Left - dx);
            Pixel* out = pixels + static_cast<std::size_t>(y) * pitch + r.Left;
            for (int x = 0; x < r.Width(); ++x) out[x] = in[x] | kOpaque;
        }
    };
    if (back_ < 0) {
        copy(own_.Row(0), own_.Pitch(), box, 0, 0);
        return;
    }
    const Buffer& from = buffers_[static_cast<std::size_t>(back_)];
    // A buffer is brought up to date from itself only where the patch lies.
    if (from.Pixels != pixels) copy(from.Pixels, from.Pitch, box, 0, 0);
    const Rect under = Intersect(box, laid_);
    if (!under.Empty()) copy(under_.Row(0), under_.Pitch(), under, laid_.Left, laid_.Top);
}

void ShmPresenter::Opaque(Buffer& buffer, const DamageList& region) const {
    for (const Dot& d : region.Dots()) {
        if (d.X < 0 || d.Y < 0 || d.X >= width_ || d.Y >= height_) continue;
        buffer.Pixels[static_cast<std::size_t>(d.Y) * buffer.Pitch + d.X] |= kOpaque;
    }
    for (const Rect& box : region.Boxes()) {
        const Rect r = Intersect(box, {0, 0, width_, height_});
        for (int y = r.Top; y < r.Bottom; ++y) {
            Pixel* row = buffer.Pixels + static_cast<std::size_t>(y) * buffer.Pitch;
            for (int x = r.Left; x < r.Right; ++x) row[x] |= kOpaque;
        }
    }
}

void ShmPresenter::LayPatch(Buffer& buffer) {
    laid_ = {};
    const Rect r = over_.Width() > 0 ? Intersect(overBox_, {0, 0, width_, height_}) : Rect{};
    if (r.Empty()) return;
    if (under_.Width() != r.Width() || under_.Height() != r.Height())
        under_.Resize(r.Width(), r.Height());
    for (int y = r.Top; y < r.Bottom; ++y) {
        Pixel* row = buffer.Pixels + static_cast<std::size_t>(y) * buffer.Pitch;
        const Pixel* patch = over_.Row(y - overBox_.Top) + (r.Left - overBox_.Left);
        Pixel* kept = under_.Row(y - r.Top);
        for (int x = 0; x < r.Width(); ++x) {
            kept[x] = row[r.Left + x];
            row[r.Left + x] = patch[x] | kOpaque;
        }
    }
    laid_ = r;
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

}  // namespace zarvo
