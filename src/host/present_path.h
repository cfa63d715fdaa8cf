// From drawing on the window to presents: damage gathered, the drawing paced
// and sleeps taken on a clock, and the changed boxes put on the display at
// most once a frame, held back while the kept image is on; and the frame
// rate, when it is shown, laid over them in its corner. The real host runs
// it on the real clock, the headless host on its virtual one.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "host/damage.h"
#include "host/frame_rate.h"
#include "host/pace_clock.h"
#include "host/pacing.h"
#include "host/presenter.h"
#include "host/raster.h"

namespace zarvo {

class PresentPath {
public:
    // screen reads the screen as it stands, when a present is made.
    PresentPath(PaceClock& clock, std::function<const Raster&()> screen)
        : clock_(clock), screen_(std::move(screen)) {}

    void SetPresenter(Presenter* presenter) { presenter_ = presenter; }
    // From now on the frame rate is shown over what is presented, worked out
    // again about once a second; null: no longer (its corner goes out again
    // as the screen holds it). Costs nothing while none is shown.
    void ShowFrameRate(std::unique_ptr<FrameRateOverlay> overlay);
    // Called after each sleep and present made in the midst of drawing,
    // where no pump may come for a while (a wipe across a wide window): the
    // host takes up there what cannot wait, such as a request to close.
    void BetweenFrames(std::function<void()> call) { betweenFrames_ = std::move(call); }
    Pacing& Pace() { return pacing_; }
    const DamageList& Damage() const { return damage_; }

    // A new show: nothing shown or held back, no damage, the pace afresh.
    void Reset();
    // The kept image is on: presents wait for its refresh.
    void HoldBack(bool on) { heldBack_ = on; }

    // The window appeared: all of it goes out at once.
    void Shown();
    // Part of the window must be sent again (an exposure).
    void Damaged(const Rect& box) { damage_.Add(box); }
    // Something was drawn on the window; touched may be empty.
    void Drawn(WindowOp op, const Rect& touched) { Drawn(op, &touched, 1); }
    // One operation that touched these boxes.
    void Drawn(WindowOp op, const Rect* touched, std::size_t count);
    // One operation that set these pixels to colour.
    void Drawn(WindowOp op, Pixel colour, const std::vector<Dot>& changed);
    // The kept image was refreshed onto the window: all of it goes out, on
    // the next frame.
    void Refreshed();

    // At a pump: with nothing drawn since the pump before, presents what is
    // due and lets the pump wait for input (see WaitBound); while drawing
    // goes on, its changes go out as it sleeps.
    void AtPump();
    void PresentIfDue();
    // How long the pump just made may wait for input, mayWait being how long
    // its caller has nothing to do: none while drawing goes on; until the
    // next present while changes wait to be sent, so they are on the display
    // before a pause sleeps; else mayWait, or with none given the rest of
    // the frame, so a loop that pumps without drawing does not spin.
    double WaitBound(double mayWait);
    // Sends what changed, held back or not.
    void Present() { Send(clock_.Seconds(), true); }
    double Now() { return clock_.Seconds(); }

private:
    void Paced(WindowOp op);
    void Send(double now, bool force);
    // Before Send puts what changed (drawn: anything), the frame rate's
    // patch to lay over it, where its text changed or those changes lie
    // under it; true when there is one.
    bool LayFrameRate(double now, bool drawn);

    PaceClock& clock_;
    std::function<const Raster&()> screen_;
    Presenter* presenter_ = nullptr;
    std::unique_ptr<FrameRateOverlay> frameRate_;
    std::function<void()> betweenFrames_;
    Pacing pacing_;
    DamageList damage_;
    bool shown_ = false;
    bool heldBack_ = false;
    bool drawnSincePump_ = false;
    bool idleAtPump_ = false;
};

}  // namespace zarvo
