#include <gtest/gtest.h>

#include <cmath>

#include "tests/show_fixture.h"

namespace zarvo::testing {
namespace {

// A figure on an 800x600 screen (spans 300, 120, 60) from scripted draws:
// R = floor(300 d0), r = 60 + floor(120 d1), then the colour.
struct Figure {
    explicit Figure(std::initializer_list<float> draws) {
        show.form->Form_Load();
        show.host->ClearCalls();
        show.host->QueueRandom(draws);
        quit = show.form->DrawFigure(300, 120, 60);
        made = show.host->Calls();
    }
    // The points plotted, the first a Point and the rest Lines to them.
    struct Plotted {
        bool line;
        float x, y;
    };
    std::vector<Plotted> Drawn() const {
        std::vector<Plotted> out;
        for (const auto& call : made) {
            if (const auto* p = std::get_if<calls::Point>(&call)) out.push_back({false, p->X, p->Y});
            if (const auto* l = std::get_if<calls::Line>(&call)) out.push_back({true, l->X, l->Y});
        }
        return out;
    }
    Show show;
    bool quit = false;
    std::vector<HostCall> made;
};

TEST(Figure, IsOnePointAnd4799LinesThroughItsKnownPoints) {
    // R = 150, r = 90: k = R - r = 60, and the curve is
    // x = 60 cos t + 90 cos(2t/3), y = 60 sin t - 90 sin(2t/3), about (400, 300).
    Figure f({0.5f, 0.25f, 0.1f, 0.2f, 0.3f});
    EXPECT_FALSE(f.quit);
    const auto drawn = f.Drawn();
    ASSERT_EQ(drawn.size(), 4800u);
    EXPECT_FALSE(drawn[0].line);
    for (std::size_t i = 1; i < drawn.size(); ++i) ASSERT_TRUE(drawn[i].line) << i;
    // Every plotted point is followed by its pump.
    EXPECT_EQ(f.show.host->Pumps(), 4800);
    struct Known {
        std::size_t step;
        float x, y;
    };
    // Where each comes from: t = 0 by hand, both terms at their full length,
    // k + r = R to the right. t = 24 steps of 0.1308333 = 3.1400008, a half
    // turn with pi taken as 3.14, by hand to five places: 60 cos 3.14 =
    // -59.99992 and 90 cos 2.0933339 = -44.91726 (2.0933 lies 0.00106 short of
    // 2 pi / 3: 90 (-0.5 + 0.866 * 0.00106)), so x = -104.91718; 60 sin 3.14 =
    // 0.09556 and 90 sin 2.0933339 = 77.99004, so y = -77.89448. Those two and
    // the last, t = 627.88043 after 4799 additions of the step each rounded to
    // a single, worked out to the last bit in Python with every sum and result
    // rounded to a single as well.
    const Known known[] = {
        {0, 550, 300},
        {24, 295.082825f, 222.105515f},  // (-104.91718, -77.89448) from the centre
        {4799, 388.797302f, 336.231506f},  // (-11.202713, 36.231518) from the centre
    };
    for (const Known& k : known) {
        SCOPED_TRACE(::testing::Message() << "step " << k.step);
        EXPECT_EQ(drawn[k.step].x, k.x);
        EXPECT_EQ(drawn[k.step].y, k.y);
    }
    // Between them the curve stays in the ring between k + r = 150 and r - k = 30 from the centre.
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const double d = std::hypot(drawn[i].x - 400.0, drawn[i].y - 300.0);
        ASSERT_GE(d, 30 - 1e-3) << i;
        ASSERT_LE(d, 150 + 1e-3) << i;
    }
}

TEST(Figure, ACircleRollingInsideOneTwiceItsSizeDrawsADiameter) {
    // R = 120, r = 60: k = r, so x = 120 cos t and y = 60 sin t - 60 sin t = 0: the
    // figure is the ring's horizontal diameter, from 280 to 520 on row 300.
    Figure f({0.4f, 0.0f, 0.5f, 0.5f, 0.5f});
    for (const auto& p : f.Drawn()) {
        ASSERT_EQ(p.y, 300);
        ASSERT_GE(p.x, 280);
        ASSERT_LE(p.x, 520);
    }
    const Raster& screen = f.show.host->Screen();
    for (int y = 0; y < screen.Height(); ++y)
        for (int x = 0; x < screen.Width(); ++x)
            ASSERT_EQ(screen.At(x, y) != 0, y == 300 && x >= 280 && x <= 520) << x << "," << y;
}

TEST(Figure, DrawsItsFiveValuesInOrderAndNeverReaches255) {
    Figure f({0.999999f, 0.999999f, 0.999999f, 0.5f, 0.0f});
    EXPECT_EQ(f.show.host->RandomDraws(), 5);
    EXPECT_EQ(f.show.form->CurveRed, 254);
    EXPECT_EQ(f.show.form->CurveGreen, 127);
    EXPECT_EQ(f.show.form->CurveBlue, 0);
    ASSERT_TRUE(std::holds_alternative<calls::Point>(f.made[0]));
    const auto& first = std::get<calls::Point>(f.made[0]);
    EXPECT_EQ(first.X, 400 + 299);  // R = RingSpan - 1
    EXPECT_EQ(first.Colour, RGB(254, 127, 0));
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
        const auto made = show.host->Calls();
        EXPECT_EQ(std::count_if(made.begin(), made.end(),
                                [](const HostCall& c) {
                                    return std::holds_alternative<calls::Line>(c);
                                }),
                  99);
        EXPECT_TRUE(std::holds_alternative<calls::Terminate>(made.back()));
    }
}

}  // namespace
}  // namespace zarvo::testing
