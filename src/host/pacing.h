// Drawing on the window paced to a nominal cost for each operation, so a
// figure grows and a wipe sweeps at the same speed on any machine and the
// program sleeps instead of spinning; and what changed sent on at most once a
// display refresh, and while drawing goes on once for each of its sleeps.
// Plain arithmetic: the clock's value is passed in.
#pragma once

#include <algorithm>

namespace zarvo {

// The kinds of drawing on the window.
enum class WindowOp { Plot, Line, Fill, Copy, Text };

// Nominal cost of each operation on the window, in seconds.
constexpr double kPlotCost = 0.0003;   // a point or line with the pump after it
constexpr double kCopyCost = 0.00025;  // a one-pixel strip copied onto the window

constexpr double NominalCost(WindowOp op) {
    return op == WindowOp::Plot || op == WindowOp::Line ? kPlotCost
           : op == WindowOp::Copy                       ? kCopyCost
                                                        : 0.0;
}

// While drawing goes on, what changed goes out about this many times a
// second, on whole frames: as often as the eye follows a figure growing, and
// each present wakes the display server up.
constexpr double kPresentsPerSecond = 30;

class Pacing {
public:
    explicit Pacing(double frame = 1.0 / 60) { SetFrame(frame); }

    double Frame() const { return frame_; }  // seconds per display refresh
    void SetFrame(double seconds);
    // How far the drawing runs ahead of its pace before it sleeps, and so
    // how long it sleeps: the whole frames nearest to a present's share of a
    // second, at least one.
    double Ahead() const { return ahead_; }
    // As at the start: no present yet, and no drawing paced.
    void Reset() {
        pace_ = 0;
        lastPresent_ = -1e300;
    }

    // Where the nominal cost of the drawing has got to.
    double Pace() const { return pace_; }
    // One operation drawn at now. Returns when the drawing is to go on:
    // later than now only once it has run Ahead() of the clock, and then
    // never more than that ahead, whatever the clock did before.
    double SleepAfterDrawing(WindowOp op, double now);

    // A present may follow the last one a frame later. A clock that went
    // back since the last present finds one due at once.
    double NextPresent(double now) const {
        return lastPresent_ > now ? now : lastPresent_ + frame_;
    }
    bool PresentDue(double now) const { return now >= NextPresent(now); }
    // Drawing that never sleeps (a machine too slow for the pace) has what
    // it changed sent all the same, once two sleeps' worth has passed.
    bool PresentOverdue(double now) const {
        return lastPresent_ > now || now - lastPresent_ >= 2 * ahead_;
    }
    void Presented(double now) { lastPresent_ = now; }

    // How long a pump with nothing drawn since the last waits for input: up
    // to the next frame, a frame from now once that has passed; in whole
    // milliseconds, at least one and at most a frame.
    int IdleWaitMilliseconds(double now) const;

private:
    double frame_ = 1.0 / 60;
    double ahead_ = 2.0 / 60;
    double pace_ = 0;
    double lastPresent_ = -1e300;
};

}  // namespace zarvo
