// How drawing is paced and presented, on clocks that move only when told
// to or slept on: how long drawing takes, how often what it changed goes
// out, how long a pump may wait, and what a clock that goes back does.
#include "host/pacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/present_path.h"

namespace zarvo {
namespace {

constexpr double kFrame = 1.0 / 60;

// Draws n operations from start, sleeping whenever the pacing says so, and
// returns where the clock got to. The drawing itself takes no time.
double PacedRun(Pacing& pacing, WindowOp op, int n, double start) {
    double now = start;
    for (int i = 0; i < n; ++i) {
        const double wake = pacing.SleepAfterDrawing(op, now);
        EXPECT_GE(wake, now);
        now = wake;
    }
    return now;
}

TEST(Pacing, APacedRunSleepsUntilItsNominalCost) {
    struct Case {
        const char* name;
        WindowOp op;
        int n;
        double start;
        double cost;  // seconds in all
    };
    const Case cases[] = {
        {"a figure of 4800 points", WindowOp::Line, 4800, 0, 4800 * kPlotCost},
        {"a figure, clock far along", WindowOp::Plot, 4800, 86400.5, 4800 * kPlotCost},
        {"a wipe of 1922 strips", WindowOp::Copy, 1922, 12.25, 1922 * kCopyCost},
        {"fewer than a frame's worth", WindowOp::Line, 50, 3, 50 * kPlotCost},
        {"fills and text cost nothing", WindowOp::Fill, 10000, 1, 0},
        {"text", WindowOp::Text, 10000, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pacing pacing(kFrame);
        const double end = PacedRun(pacing, c.op, c.n, c.start);
        // Never past the whole cost; short of it by the frame the pace may
        // start behind the clock and what it ran ahead and did not sleep.
        EXPECT_LE(end - c.start, c.cost + 1e-9);
        EXPECT_GE(end - c.start, c.cost - kFrame - pacing.Ahead() - 1e-9);
    }
}

TEST(Pacing, ASlowStretchIsNotMadeUpByDrawingFasterThanNominal) {
    struct Case {
        double stall;  // seconds the clock jumps while nothing is drawn
        int after;     // operations drawn after it
    };
    for (const Case c : {Case{1.0, 4800}, Case{0.02, 500}, Case{3600, 1000}}) {
        SCOPED_TRACE(::testing::Message() << c.stall << " s, then " << c.after);
        Pacing pacing(kFrame);
        const double before = PacedRun(pacing, WindowOp::Line, 2000, 0);
        const double resumed = before + c.stall;
        const double end = PacedRun(pacing, WindowOp::Line, c.after, resumed);
        // Drawn after the stall at no more than the nominal speed: at most a
        // frame of slack before and the run ahead after, none of the stall's
        // time taken back.
        EXPECT_GE(end - resumed, c.after * kPlotCost - kFrame - pacing.Ahead());
        EXPECT_LE(end - resumed, c.after * kPlotCost + 1e-9);
    }
}

// A clock that moves on by a fixed step each time it is read, and to the
// time asked when slept on.
class SteppingClock final : public PaceClock {
public:
    explicit SteppingClock(double step) : step_(step) {}
    double Seconds() override { return now_ += step_; }
    void SleepUntil(double seconds) override {
        if (seconds > now_) now_ = seconds;
    }

private:
    double step_;
    double now_ = 100;
};

class TimedPresenter final : public Presenter {
public:
    explicit TimedPresenter(PaceClock& clock) : clock_(clock) {}
    void Put(const Raster&, const DamageList&) override { times.push_back(clock_.Seconds()); }
    void PutOver(const Raster&, int, int) override {}
    std::vector<double> times;

private:
    PaceClock& clock_;
};

// A small screen, its present path on a clock, and a presenter timing each
// present; shown, so that presents go out from the start.
struct TimedPath {
    TimedPath(PaceClock& clock, double frame, int width = 64, int height = 48)
        : screen(width, height),
          path(clock, [this]() -> const Raster& { return screen; }),
          presenter(clock) {
        path.SetPresenter(&presenter);
        path.Pace().SetFrame(frame);
        path.Shown();
    }
    // A figure of 4800 points with a pump after each, as the show draws one;
    // the seconds it took on the clock.
    double DrawAFigure(PaceClock& clock) {
        presenter.times.clear();
        const double start = clock.Seconds();
        for (int i = 0; i < 4800; ++i) {
            path.Drawn(WindowOp::Line, 1, {{i % 64, i % 48}});
            path.AtPump();
        }
        return clock.Seconds() - start;
    }

    Raster screen;
    PresentPath path;
    TimedPresenter presenter;
};

TEST(PresentPath, PresentsAtMostOnceAFrameHoweverFastTheDrawing) {
    for (const double step : {1e-6, 1e-4, 1e-3}) {
        SCOPED_TRACE(step);
        SteppingClock clock(step);
        TimedPath t(clock, kFrame);
        auto& [screen, path, presenter] = t;
        for (int i = 0; i < 5000; ++i) {
            path.Drawn(WindowOp::Line, {i % 64, 0, i % 64 + 1, 1});
            if (i % 7 == 0) path.AtPump();
        }
        ASSERT_GE(presenter.times.size(), 2u);
        for (std::size_t i = 1; i < presenter.times.size(); ++i) {
            // Read a little after the present was timed: a step of slack.
            EXPECT_GE(presenter.times[i] - presenter.times[i - 1], kFrame - 2 * step) << i;
        }
    }
}

// A figure's points with a pump after each: every present comes just before
// a sleep, one a sleep, so they follow one another by the run ahead; the
// last changes go out at the pump that finds nothing new drawn.
TEST(PresentPath, WhileDrawingGoesOnItPresentsOnceForEachSleep) {
    SteppingClock clock(1e-6);
    TimedPath t(clock, kFrame);
    auto& [screen, path, presenter] = t;
    const double drawn = t.DrawAFigure(clock);
    EXPECT_NEAR(drawn, 4800 * kPlotCost, kFrame + path.Pace().Ahead());
    const double ahead = path.Pace().Ahead();
    EXPECT_NEAR(double(presenter.times.size()), drawn / ahead, 1.5);
    for (std::size_t i = 1; i < presenter.times.size(); ++i) {
        EXPECT_NEAR(presenter.times[i] - presenter.times[i - 1], ahead, 0.002) << i;
    }
    EXPECT_FALSE(path.Damage().Empty());
    path.AtPump();
    EXPECT_TRUE(path.Damage().Empty());
}

TEST(PresentPath, TheKeptImageHoldsPresentsBackUntilItsRefresh) {
    SteppingClock clock(1e-3);
    Raster screen(8, 8);
    PresentPath path(clock, [&]() -> const Raster& { return screen; });
    TimedPresenter presenter(clock);
    path.SetPresenter(&presenter);
    path.Shown();
    ASSERT_EQ(presenter.times.size(), 1u);
    path.HoldBack(true);
    for (int i = 0; i < 200; ++i) {
        path.Drawn(WindowOp::Fill, {0, 0, 8, 8});
        path.AtPump();
    }
    EXPECT_EQ(presenter.times.size(), 1u);
    path.Refreshed();
    EXPECT_EQ(presenter.times.size(), 2u);
    EXPECT_TRUE(path.Damage().Empty());
}

// A clock that stands still unless set.
class StillClock final : public PaceClock {
public:
    double Seconds() override { return now; }
    void SleepUntil(double seconds) override { now = std::max(now, seconds); }
    double now = 100;
};

// How long a pump may wait for input: never while drawing goes on, only to
// the next present while changes are still to be sent, and otherwise what
// its caller allows, or the rest of the frame when it allows nothing.
TEST(PresentPath, APumpWaitsOnlyWhenNothingIsDrawnAndChangesAreOut) {
    struct Case {
        const char* name;
        bool drawnSincePump;
        bool pending;   // a change drawn and not yet sent
        bool heldBack;  // the kept image is on
        double sinceLastPresent;
        double mayWait;
        double wait;
    };
    const Case cases[] = {
        {"drawing goes on", true, true, false, 0.001, 3, 0},
        {"drawing goes on, no caller's leave", true, false, false, 0.001, 0, 0},
        {"a pause: its whole rest", false, false, false, 0.5, 2.5, 2.5},
        {"a pause's sliver", false, false, false, 0.5, 0.0001, 0.0001},
        {"a change to send first", false, true, false, 0.004, 3, kFrame - 0.004},
        {"a change to send, the pause shorter", false, true, false, 0.004, 0.002, 0.002},
        {"a change held back by the kept image", false, true, true, 0.004, 3, 3},
        {"no leave: the rest of the frame", false, false, false, 0.010, 0, 0.007},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StillClock clock;
        Raster screen(8, 8);
        PresentPath path(clock, [&]() -> const Raster& { return screen; });
        TimedPresenter presenter(clock);
        path.SetPresenter(&presenter);
        path.Pace().SetFrame(kFrame);
        path.Shown();  // presents at 100
        clock.now += c.sinceLastPresent;
        path.HoldBack(c.heldBack);
        if (c.pending) path.Drawn(WindowOp::Fill, {1, 1, 2, 2});
        if (!c.drawnSincePump) path.AtPump();  // the pump before took the drawing in
        if (c.drawnSincePump) path.Drawn(WindowOp::Fill, {2, 2, 3, 3});
        path.AtPump();
        EXPECT_NEAR(path.WaitBound(c.mayWait), c.wait, 1e-9);
    }
}

// What changed goes out about 30 times a second while a figure is drawn,
// whatever the display's refresh, and never between two of its frames.
TEST(PresentPath, AFigureIsPresentedAboutThirtyTimesASecondAtAnyRefresh) {
    for (const double hz : {20.0, 30.0, 60.0, 120.0, 144.0, 1000.0}) {
        SCOPED_TRACE(hz);
        const double frame = 1 / hz;
        SteppingClock clock(1e-7);
        TimedPath t(clock, frame);
        const double seconds = t.DrawAFigure(clock);
        const auto& presenter = t.presenter;
        const double perSecond = double(presenter.times.size()) / seconds;
        // The whole frames nearest to a thirtieth of a second: 30 at 60 Hz,
        // 28.8 at 144 Hz, 20 at 20 Hz.
        EXPECT_GE(perSecond, hz < 30 ? hz - 1 : 25);
        EXPECT_LE(perSecond, hz < 30 ? hz + 1 : 35);
        for (std::size_t i = 1; i < presenter.times.size(); ++i) {
            EXPECT_GE(presenter.times[i] - presenter.times[i - 1], frame - 1e-6) << i;
        }
    }
}

// A clock that goes back (an hour, say) holds nothing up: the drawing sleeps
// no longer than it would, and presents go on.
TEST(PresentPath, AClockThatGoesBackHoldsNothingUp) {
    StillClock clock;
    clock.now = 3600;
    TimedPath t(clock, kFrame);
    auto& [screen, path, presenter] = t;
    for (int i = 0; i < 2000; ++i) path.Drawn(WindowOp::Line, 1, {{i % 64, 0}});
    const std::size_t before = presenter.times.size();
    clock.now -= 3600;
    const double back = clock.now;
    for (int i = 0; i < 2000; ++i) path.Drawn(WindowOp::Line, 1, {{i % 64, 1}});
    EXPECT_LE(clock.now - back, 2000 * kPlotCost + path.Pace().Ahead() + 1e-9);
    EXPECT_GE(presenter.times.size() - before, 15u);
}

}  // namespace
}  // namespace zarvo
