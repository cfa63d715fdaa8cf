// The frame rate's figures, worked out as XScreenSaver's display modes work
// out theirs, and what showing it asks of the present path's waits.
#include "host/frame_rate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "host/present_path.h"

namespace zarvo {
namespace {

TEST(FrameRate, FramesASecondAndTheShareNotWaitedAboutOnceASecond) {
    struct Case {
        const char* name;
        int frames;
        double elapsed, waited;  // since the count began
        const char* text;        // after Update at that moment; null: not yet
    };
    const Case cases[] = {
        {"not a second yet", 30, 0.999, 0.9, nullptr},
        {"a figure being drawn", 30, 1.0, 0.97, "FPS:  30.0\nLoad: 3.0%"},
        {"late, over a longer time", 45, 1.5, 1.2, "FPS:  30.0\nLoad: 20.0%"},
        {"a pause: nothing sent, all of it waited", 0, 1.0, 1.0, "FPS:  0.0\nLoad: 0.0%"},
        {"never waiting at all", 60, 1.0, 0, "FPS:  60.0\nLoad: 100.0%"},
        {"waits counted past the time (a clock's grain)", 1, 1.0, 1.01, "FPS:  1.0\nLoad: 0.0%"},
        {"the most a refresh allows", 1000, 1.0, 0.5, "FPS:  1000.0\nLoad: 50.0%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameRate rate;
        rate.Start(100, 7);
        EXPECT_EQ(rate.Text(), "FPS: ...");
        EXPECT_DOUBLE_EQ(rate.NextUpdate(), 101);
        for (int i = 0; i < c.frames; ++i) rate.Presented();
        EXPECT_EQ(rate.Update(100 + c.elapsed, 7 + c.waited), c.text != nullptr);
        EXPECT_EQ(rate.Text(), c.text ? c.text : "FPS: ...");
        if (!c.text) continue;
        // Counted afresh from then on; the same figures again change nothing.
        EXPECT_DOUBLE_EQ(rate.NextUpdate(), 100 + c.elapsed + 1);
        for (int i = 0; i < c.frames; ++i) rate.Presented();
        EXPECT_FALSE(rate.Update(100 + 2 * c.elapsed, 7 + 2 * c.waited));
        EXPECT_EQ(rate.Text(), c.text);
    }
}

// A clock that stands still unless a sleep moves it on.
class StillClock final : public PaceClock {
public:
    double Seconds() override { return now; }
    void SleepUntil(double seconds) override { now = std::max(now, seconds); }
    double now = 50;
};

class Counting final : public Presenter {
public:
    void Put(const Raster&, const DamageList&) override { ++puts; }
    void PutOver(const Raster& patch, int x, int y) override {
        ++patches;
        where = {x, y, x + patch.Width(), y + patch.Height()};
    }
    int puts = 0, patches = 0;
    Rect where;
};

// Each character a 5 x 9 cell, lit whole.
Rect Cells(Raster& target, float x, float y, std::string_view text, const TextStyle&) {
    const Rect cells{static_cast<int>(x), static_cast<int>(y),
                     static_cast<int>(x) + 5 * static_cast<int>(text.size()),
                     static_cast<int>(y) + 9};
    return target.Fill(cells, 0xFFFFFF);
}

TEST(FrameRate, APauseWakesOnceASecondForItAndOnlyWhileItIsShown) {
    StillClock clock;
    Raster screen(200, 100);
    PresentPath path(clock, [&]() -> const Raster& { return screen; });
    Counting presenter;
    path.SetPresenter(&presenter);
    path.Shown();
    path.AtPump();
    // Without it, a pause waits its whole length.
    EXPECT_DOUBLE_EQ(path.WaitBound(10), 10);

    double waited = 0;
    path.ShowFrameRate(std::make_unique<FrameRateOverlay>(Cells, [&] { return waited; }));
    path.Drawn(WindowOp::Fill, {0, 0, 200, 100});
    path.AtPump();
    clock.now += 0.25;  // the next present is due
    path.AtPump();
    // Laid over the present: two lines of twelve cells, 10 in from the corner.
    EXPECT_EQ(presenter.puts, 2);
    EXPECT_EQ(presenter.patches, 1);
    EXPECT_EQ(presenter.where, (Rect{10, 100 - 10 - 18, 10 + 60, 100 - 10}));
    EXPECT_NEAR(path.WaitBound(10), 0.75, 1e-9);
    // Woken then, the text changes and goes out on its own (a present of no
    // changes), a second later again; figures that come out the same send
    // nothing.
    for (const int patches : {2, 3, 3}) {
        clock.now = std::floor(clock.now) + 1;
        waited += 1;
        path.AtPump();
        EXPECT_EQ(presenter.patches, patches);
        EXPECT_EQ(presenter.puts, patches + 1);
        EXPECT_NEAR(path.WaitBound(10), 1, 1e-9);
    }

    // Gone, a pause waits its length again, and its corner goes out as the screen holds it.
    path.ShowFrameRate(nullptr);
    path.AtPump();
    EXPECT_EQ(presenter.puts, 5);
    EXPECT_DOUBLE_EQ(path.WaitBound(10), 10);
}

}  // namespace
}  // namespace zarvo
