#include "host/present_path.h"

#include <algorithm>

namespace zarvo {

void PresentPath::ShowFrameRate(std::unique_ptr<FrameRateOverlay> overlay) {
    if (frameRate_ && !overlay) {
        damage_.Add(frameRate_->Box());
        if (presenter_ != nullptr) presenter_->PutOver(Raster(), 0, 0);
    }
    frameRate_ = std::move(overlay);
    if (frameRate_) frameRate_->Start(clock_.Seconds());
}

void PresentPath::Reset() {
    if (frameRate_) frameRate_->Start(clock_.Seconds());
    pacing_.Reset();
    damage_.Clear();
    shown_ = false;
    heldBack_ = false;
    drawnSincePump_ = false;
    idleAtPump_ = false;
}

void PresentPath::Shown() {
    shown_ = true;
    damage_.Add(screen_().Bounds());
    Send(clock_.Seconds(), true);
}

void PresentPath::Drawn(WindowOp op, const Rect* touched, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) damage_.Add(touched[i]);
    Paced(op);
}

void PresentPath::Drawn(WindowOp op, Pixel colour, const std::vector<Dot>& changed) {
    damage_.AddDots(colour, changed);
    Paced(op);
}

void PresentPath::Paced(WindowOp op) {
    drawnSincePump_ = true;
    if (NominalCost(op) == 0) return;
    const double now = clock_.Seconds();
    const double wake = pacing_.SleepAfterDrawing(op, now);
    if (wake > now) {
        // Ahead of its pace: what the drawing changed goes out and it
        // sleeps, one wake-up for each present.
        if (pacing_.PresentDue(now)) Send(now, false);
        clock_.SleepUntil(wake);
    } else if (pacing_.PresentOverdue(now)) {
        Send(now, false);
    } else {
        return;
    }
    if (betweenFrames_) betweenFrames_();
}

void PresentPath::Refreshed() {
    damage_.Add(screen_().Bounds());
    if (!pacing_.PresentDue(clock_.Seconds()))
        clock_.SleepUntil(pacing_.NextPresent(clock_.Seconds()));
    Send(clock_.Seconds(), true);
}

void PresentPath::AtPump() {
    idleAtPump_ = !drawnSincePump_;
    drawnSincePump_ = false;
    // Amid drawing, what it changed goes out as the drawing sleeps (or is
    // overdue); a pump with nothing drawn since the last may wait itself, so
    // it goes out first.
    if (idleAtPump_) PresentIfDue();
}

double PresentPath::WaitBound(double mayWait) {
    if (!idleAtPump_) return 0;
    const double now = clock_.Seconds();
    const bool pending = shown_ && !damage_.Empty() && presenter_ != nullptr && !heldBack_;
    if (pending) {
        const double untilPresent = std::max(0.0, pacing_.NextPresent(now) - now);
        return mayWait > 0 ? std::min(mayWait, untilPresent) : untilPresent;
    }
    const double bound = mayWait > 0 ? mayWait : pacing_.IdleWaitMilliseconds(now) / 1000.0;
    if (!frameRate_ || !shown_ || presenter_ == nullptr || heldBack_) return bound;
    // A pause wakes once a second for the frame rate: at its next working
    // out, once a present may follow.
    const double update = std::max(frameRate_->NextUpdate(), pacing_.NextPresent(now));
    return std::min(bound, std::max(update - now, 0.0));
}

void PresentPath::PresentIfDue() {
    const double now = clock_.Seconds();
    if (pacing_.PresentDue(now)) Send(now, false);
}

void PresentPath::Send(double now, bool force) {
    if (!shown_ || presenter_ == nullptr) return;
    if (heldBack_ && !force) return;
    const bool drawn = !damage_.Empty();
    const bool laid = frameRate_ && LayFrameRate(now, drawn);
    if (!drawn && !laid) return;
    presenter_->Put(screen_(), damage_);
    damage_.Clear();
    if (drawn) pacing_.Presented(now);
}

bool PresentPath::LayFrameRate(double now, bool drawn) {
    if (drawn) frameRate_->Presented();
    const bool changed = frameRate_->Update(now);
    if (!changed && !(drawn && frameRate_->Touched(damage_))) return false;
    const Raster& patch = frameRate_->Compose(screen_());
    const Rect box = frameRate_->Box();
    presenter_->PutOver(patch, box.Left, box.Top);
    return true;
}

}  // namespace zarvo
