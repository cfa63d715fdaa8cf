#include "host/damage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zarvo {
namespace {

// Every pixel of every box added must lie in some box kept: a pixel left out
// would stay stale on the display until something else covers it.
void ExpectCovered(const std::vector<Rect>& added, const DamageList& damage, int width,
                   int height) {
    std::vector<bool> kept(static_cast<std::size_t>(width * height), false);
    for (const Rect& b : damage.Boxes()) {
        for (int y = b.Top; y < b.Bottom; ++y)
            for (int x = b.Left; x < b.Right; ++x)
                kept[static_cast<std::size_t>(y * width + x)] = true;
    }
    for (const Rect& b : added) {
        for (int y = b.Top; y < b.Bottom; ++y)
            for (int x = b.Left; x < b.Right; ++x)
                ASSERT_TRUE(kept[static_cast<std::size_t>(y * width + x)]) << x << "," << y;
    }
}

long long KeptArea(const DamageList& damage) {
    long long area = 0;
    for (const Rect& b : damage.Boxes()) area += b.Area();
    return area;
}

Rect Span(int x0, int y0, int x1, int y1) {
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1};
}

// A frame's worth of a roulette figure: 55 lines that go round the centre,
// each touching its own small box.
std::vector<Rect> FigureFrame() {
    std::vector<Rect> boxes;
    const double k = 180, r = 70;
    int px = 0, py = 0;
    for (int i = 0; i <= 55; ++i) {
        const double t = i * 0.1308;
        const int x =
            400 + static_cast<int>(std::lround(k * std::cos(t) + r * std::cos(k * t / r)));
        const int y =
            300 + static_cast<int>(std::lround(k * std::sin(t) - r * std::sin(k * t / r)));
        if (i > 0) boxes.push_back(Span(px, py, x, y));
        px = x;
        py = y;
    }
    return boxes;
}

TEST(DamageList, KeepsEveryPixelDrawnWhateverTheShapes) {
    std::vector<Rect> scattered;
    for (int i = 0; i < 100; ++i)
        scattered.push_back({(i * 37) % 780, (i * 53) % 580, (i * 37) % 780 + 1 + i % 20,
                             (i * 53) % 580 + 1 + i % 15});
    std::vector<Rect> columns;
    for (int i = 0; i <= 60; ++i) {
        columns.push_back({400 - i, 0, 401 - i, 600});
        columns.push_back({400 + i, 0, 401 + i, 600});
    }
    const std::vector<Rect> overlapping{
        {10, 10, 50, 50}, {30, 30, 90, 70}, {0, 0, 800, 1}, {45, 5, 46, 95}};
    std::vector<Rect> apart;  // more boxes than are kept apart
    for (int i = 0; i < 100; ++i) apart.push_back({i * 7 + 50, i % 9, i * 7 + 51, 500 + i});
    for (const auto& added : {FigureFrame(), scattered, columns, overlapping, apart}) {
        DamageList damage;
        for (const Rect& b : added) damage.Add(b);
        ASSERT_LE(damage.Boxes().size(), DamageList::kMostBoxes);
        ExpectCovered(added, damage, 800, 600);
    }
}

TEST(DamageList, AFigureStaysSmallBoxesNotOneAroundItAll) {
    const std::vector<Rect> lines = FigureFrame();
    DamageList damage;
    Rect all;
    long long drawn = 0;
    for (const Rect& b : lines) {
        damage.Add(b);
        all = Union(all, b);
        drawn += b.Area();
    }
    // The lines go all the way round: their union is most of the figure.
    EXPECT_GT(all.Area(), 8 * drawn);
    EXPECT_LT(KeptArea(damage), 2 * drawn);
}

TEST(DamageList, AWipesStripsGrowIntoOneBoxEachSide) {
    DamageList damage;
    for (int i = 0; i <= 40; ++i) {
        damage.Add({400 - i, 0, 401 - i, 600});
        damage.Add({400 + i, 0, 401 + i, 600});
    }
    ASSERT_EQ(damage.Boxes().size(), 1u);  // the two sides meet at the centre column
    EXPECT_EQ(damage.Boxes()[0], (Rect{360, 0, 441, 600}));

    DamageList edges;
    for (int i = 0; i < 30; ++i) {
        edges.Add({i, 0, i + 1, 600});
        edges.Add({799 - i, 0, 800 - i, 600});
    }
    ASSERT_EQ(edges.Boxes().size(), 2u);
    EXPECT_EQ(KeptArea(edges), 60 * 600);
}

TEST(DamageList, TooManyBoxesBecomeTheirUnion) {
    DamageList damage;
    Rect all;
    // Strips 10 columns apart: no two are worth merging, and there are too many.
    for (int i = 0; i <= static_cast<int>(DamageList::kMostBoxes); ++i) {
        const Rect b{i * 11, 0, i * 11 + 1, 600};
        damage.Add(b);
        all = Union(all, b);
    }
    ASSERT_EQ(damage.Boxes().size(), 1u);
    EXPECT_EQ(damage.Boxes()[0], all);
}

// A line reports exactly the pixels it changed, each once: a slanting line
// goes out as its own pixels, and a line drawn again over itself as none.
TEST(LineChanges, AreThePixelsTheLineChangedAndNoOthers) {
    struct Case {
        long long x0, y0, x1, y1;
    };
    const Case cases[] = {
        {5, 5, 5, 5},              // a point
        {0, 10, 199, 10},          // level
        {30, 0, 30, 149},          // upright
        {0, 0, 149, 149},          // diagonal
        {199, 0, 0, 149},          // the other diagonal, drawn from the far end
        {10, 20, 190, 50},         // shallow
        {20, 140, 40, 5},          // steep
        {-80, -30, 120, 170},      // in from beyond the top left corner
        {150, 75, 100000, 90000},  // far out past the bottom right
        {-70000, 75, 70000, 76},   // level through, from far away both ways
        {-50, -50, -10, -20},      // wholly off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1);
        Raster drawn(200, 150);
        // Part of the way already in the line's colour: those pixels change
        // nothing, the top byte a display's memory may set in them included.
        constexpr Pixel kDisplayByte = 0xFF000000u;
        drawn.Fill({0, 0, 200, 40}, 1);
        drawn.Fill({0, 40, 200, 60}, 1 | kDisplayByte);
        const Raster before = drawn;
        std::vector<Dot> dots;
        drawn.DrawLine(c.x0, c.y0, c.x1, c.y1, 1, dots);
        Raster plain = before;
        plain.DrawLine(c.x0, c.y0, c.x1, c.y1, 1);
        std::vector<Dot> changed;
        for (int y = 0; y < 150; ++y) {
            for (int x = 0; x < 200; ++x) {
                ASSERT_EQ(drawn.At(x, y) & kColourBits, plain.At(x, y) & kColourBits)
                    << x << "," << y;
                if (drawn.At(x, y) != before.At(x, y)) changed.push_back({x, y});
                if (y >= 40 && y < 60) {
                    ASSERT_EQ(drawn.At(x, y), before.At(x, y)) << x << "," << y;
                }
            }
        }
        std::vector<Dot> sorted = dots;
        std::sort(sorted.begin(), sorted.end(),
                  [](const Dot& a, const Dot& b) { return a.Y != b.Y ? a.Y < b.Y : a.X < b.X; });
        EXPECT_EQ(sorted, changed);
        // The same line again changes nothing.
        std::vector<Dot> again;
        drawn.DrawLine(c.x1, c.y1, c.x0, c.y0, 1, again);
        EXPECT_TRUE(again.empty());
    }
}

// Pixels kept one by one keep their colours in the order drawn, and too many
// of them become the box around them all, which the screen's pixels fill.
TEST(DamageList, KeepsPixelsByColourInOrderAndFoldsTooManyIntoABox) {
    DamageList damage;
    damage.AddDots(7, {{1, 1}, {2, 2}});
    damage.AddDots(7, {{3, 3}});
    damage.AddDots(9, {{2, 2}});
    damage.AddDots(7, {});
    EXPECT_FALSE(damage.Empty());
    ASSERT_EQ(damage.Runs().size(), 2u);
    EXPECT_EQ(damage.Runs()[0].Colour, 7u);
    EXPECT_EQ(damage.Runs()[0].Count, 3u);
    EXPECT_EQ(damage.Runs()[1].Colour, 9u);
    EXPECT_EQ(damage.Dots()[damage.Runs()[1].First], (Dot{2, 2}));
    EXPECT_TRUE(damage.Boxes().empty());

    std::vector<Dot> many(DamageList::kMostDots, Dot{400, 300});
    many.back() = {10, 500};
    damage.AddDots(9, many);
    EXPECT_TRUE(damage.Dots().empty());
    EXPECT_TRUE(damage.Runs().empty());
    ASSERT_EQ(damage.Boxes().size(), 1u);
    EXPECT_EQ(damage.Boxes()[0], (Rect{1, 1, 401, 501}));

    damage.Clear();
    EXPECT_TRUE(damage.Empty());
}

TEST(DamageList, EmptyBoxesAreNotKept) {
    DamageList damage;
    damage.Add({});
    damage.Add({5, 5, 5, 9});
    EXPECT_TRUE(damage.Empty());
}

}  // namespace
}  // namespace zarvo
