/*
 * Draws one rolling-circle figure on a headless host and checks it against the host's recorded
 * calls and its screen raster. Figure loads the form, drops the calls made by loading, queues the
 * random draws and runs DrawFigure once, so the calls it keeps belong to the figure alone. The
 * draws must be queued before DrawFigure, which takes five: two for the circles, then red, green
 * and blue. The input test builds its own Show, because there DrawFigure is ended by the show's
 * termination instead of returning.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/show_fixture.h"

namespace zarvo::testing {
namespace {

// A figure on an 800x600 screen (spans 300, 120, 60) from scripted draws.
struct Figure {
    explicit Figure(std::initializer_list<float> draws) {
        show.form->Form_Load();
        show.host->ClearCalls();
        show.host->QueueRandom(draws);
        quit = show.form->DrawFigure(300, 120, 60);
        calls = show.host->Calls();
    }
    // Keeps the recorded order, so index 0 is the starting dot and index i the line of step i.
    std::vector<HostCall> Drawn() const {
        std::vector<HostCall> out;
        for (const auto& c : calls)
            if (c.Name == "Point" || c.Name == "Line") out.push_back(c);
        return out;
    }
    Show show;
    bool quit = false;
    std::vector<HostCall> calls;
};

TEST(Figure, IsOnePointAnd4799LinesStartingAtTheRingsEdge) {
    Figure f({0.5f, 0.25f, 0.1f, 0.2f, 0.3f});
    // The first draw gives R = 0.5 * 300 = 150, the second r = 0.25 * 120 + 60 = 90.
    const int R = 150, r = 30 + 60;
    EXPECT_FALSE(f.quit);
    const auto drawn = f.Drawn();
    ASSERT_EQ(drawn.size(), 4800u);
    EXPECT_EQ(drawn[0].Name, "Point");
    for (std::size_t i = 1; i < drawn.size(); ++i) ASSERT_EQ(drawn[i].Name, "Line") << i;
    EXPECT_EQ(drawn[0].Args[0], 400 + R);
    EXPECT_EQ(drawn[0].Args[1], 300);
    // Every plotted point is followed by its pump.
    EXPECT_EQ(f.show.host->Pumps(), 4800);

    // The last step: t accumulated in singles ends just before 628.
    float t = 0;
    // Added step by step in single precision, because the rounding builds up; a single
    // multiplication could differ in the last digits and fail the exact comparisons below.
    for (int i = 0; i < 4799; ++i) t += std::bit_cast<float>(0x3E05F92Cu);
    EXPECT_NEAR(t, 627.88, 0.01);
    const int k = R - r;
    const double u = double(float(k)) * double(t) / double(float(r));
    const float x = float(k * std::cos(double(t)) + r * std::cos(u));
    const float y = float(k * std::sin(double(t)) - r * std::sin(u));
    EXPECT_EQ(drawn.back().Args[0], 400 + x);
    EXPECT_EQ(drawn.back().Args[1], 300 + y);
}

TEST(Figure, DrawsItsFiveValuesInOrderAndNeverReaches255) {
    // A colour part is its draw times 255, cut to a whole number: 0.999999 gives 254 and 0.5 gives
    // 127.
    Figure f({0.999999f, 0.999999f, 0.999999f, 0.5f, 0.0f});
    EXPECT_EQ(f.show.host->RandomDraws(), 5);
    EXPECT_EQ(f.show.form->CurveRed, 254);
    EXPECT_EQ(f.show.form->CurveGreen, 127);
    EXPECT_EQ(f.show.form->CurveBlue, 0);
    const auto drawn = f.Drawn();
    EXPECT_EQ(drawn[0].Args[0], 400 + 299);  // R = RingSpan - 1
    EXPECT_EQ(drawn[0].Args[2], RGB(254, 127, 0));
    // The figure's pixels carry its colour on the screen.
    EXPECT_EQ(f.show.host->Screen().At(699, 300), PixelOf(RGB(254, 127, 0)));
}

TEST(Figure, DegenerateRingsAreOneDot) {
    struct Case {
        const char* name;
        // Each case has one colour draw of 0.5, so the dot is not black and can be counted as lit.
        std::initializer_list<float> draws;
        int x, y;
    };
    // R = r = 90: k = 0; R = 0: k = -r.
    for (const auto& c : {Case{"R equals r", {0.3f, 0.25f, 0.f, 0.f, 0.5f}, 490, 300},
                          Case{"R is 0", {0.f, 0.5f, 0.f, 0.5f, 0.f}, 400, 300}}) {
        SCOPED_TRACE(c.name);
        Figure f(c.draws);
        int lit = 0;
        const Raster& screen = f.show.host->Screen();
        for (int y = 0; y < screen.Height(); ++y)
            for (int x = 0; x < screen.Width(); ++x)
                if (screen.At(x, y) != 0) {
                    ++lit;
                    EXPECT_EQ(x, c.x);
                    EXPECT_EQ(y, c.y);
                }
        EXPECT_EQ(lit, 1);
    }
}

TEST(Figure, RunsOffTheScreenHarmlesslyWhenTheRollingCircleIsLarge) {
    // R = 0.. small, r at its largest: the figure reaches beyond the top and bottom.
    Figure f({0.01f, 0.999f, 0.5f, 0.5f, 0.5f});
    // Here R = 3 and r = 119 + 60 = 179, so k = -176 and the curve reaches about 355 from the
    // centre: past the 300 rows above and below, but within the 400 columns each side.
    EXPECT_EQ(f.Drawn().size(), 4800u);
    const Raster& screen = f.show.host->Screen();
    bool top = false, bottom = false;
    for (int x = 0; x < screen.Width(); ++x) {
        top = top || screen.At(x, 0) != 0;
        bottom = bottom || screen.At(x, screen.Height() - 1) != 0;
    }
    EXPECT_TRUE(top);
    EXPECT_TRUE(bottom);
}

TEST(Figure, InputStopsItAtTheNextPoint) {
    for (auto input : {HeadlessHost::Input::Key, HeadlessHost::Input::Click}) {
        Show show;
        show.form->Form_Load();
        show.host->ClearCalls();
        show.host->InputAfterPumps(input, 100);
        EXPECT_TRUE(show.Ended([&] { show.form->DrawFigure(300, 120, 60); }));
        const auto calls = show.host->Calls();
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                                [](const HostCall& c) { return c.Name == "Line"; }),
                  99);
        EXPECT_EQ(Names(calls).back(), "Terminate");
    }
}

}  // namespace
}  // namespace zarvo::testing
