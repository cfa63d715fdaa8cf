#include "host/raster.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace zarvo {
namespace {

using Points = std::set<std::pair<int, int>>;

// A pixel counts as lit when it is not 0, so callers must draw in non-zero values on a raster that
// started black.
Points Lit(const Raster& r) {
    Points lit;
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x)
            if (r.At(x, y) != 0) lit.insert({x, y});
    return lit;
}

TEST(Raster, PixelOfSwapsRedAndBlueIntoDisplayOrder) {
    EXPECT_EQ(PixelOf(255 + 256 * 200 + 65536 * 7), 0x00FFC807u);
    EXPECT_EQ(RedOf(0x00FFC807u), 255);
    EXPECT_EQ(GreenOf(0x00FFC807u), 200);
    EXPECT_EQ(BlueOf(0x00FFC807u), 7);
}

TEST(Raster, PlotClipsAtEveryEdge) {
    Raster r(4, 3);
    // The last point guards against narrowing before clipping: cut down to 32 bits, 1LL << 40
    // becomes 0 and would land on the surface at 0,1.
    for (auto [x, y] :
         {std::pair<long long, long long>{-1, 0}, {4, 0}, {0, -1}, {0, 3}, {1LL << 40, 1}}) {
        EXPECT_TRUE(r.Plot(x, y, 1).Empty()) << x << "," << y;
    }
    EXPECT_EQ(r.Plot(3, 2, 9), (Rect{3, 2, 4, 3}));
    EXPECT_EQ(Lit(r), (Points{{3, 2}}));
}

struct LineCase {
    long long x0, y0, x1, y1;
    Points expected;
};

TEST(Raster, LinesAreExactAndIncludeBothEnds) {
    // From 0,0 to 4,2 the exact height is 0.5 at x 1 and 1.5 at x 3. Both ties go to the larger y,
    // giving 1 and 2, and must do so from either end.
    const LineCase cases[] = {
        {1, 1, 1, 1, {{1, 1}}},
        {0, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {3, 3, 0, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {4, 2, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},  // the same either way round
        {2, 4, 2, 0, {{2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1);
        Raster r(6, 6);
        r.DrawLine(c.x0, c.y0, c.x1, c.y1, 5);
        EXPECT_EQ(Lit(r), c.expected);
    }
}

TEST(Raster, LinePartlyOffTheSurfaceDrawsOnlyWhatFallsOnIt) {
    // Shifted by 10, the line runs from 3,7 to 19,15 and fits whole on the large raster. On the
    // small one it enters at x 0 with an exact height of 0.5, so rounding restarted at the edge
    // could pick other pixels.
    Raster whole(20, 20), clipped(6, 6);
    // The same line on a large raster and a small one must agree where they overlap.
    whole.DrawLine(-7 + 10, -3 + 10, 9 + 10, 5 + 10, 1);
    clipped.DrawLine(-7, -3, 9, 5, 1);
    Points expected;
    for (auto [x, y] : Lit(whole))
        if (x >= 10 && x < 16 && y >= 10 && y < 16) expected.insert({x - 10, y - 10});
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(Lit(clipped), expected);
}

TEST(Raster, LinesWhollyOffOrFarAwayDrawNothingAndReturnQuickly) {
    Raster r(8, 8);
    EXPECT_TRUE(r.DrawLine(-5, -5, -1, -9, 1).Empty());
    EXPECT_TRUE(r.DrawLine(100, 0, 100, 50, 1).Empty());
    // This line spans 2 to the power 41 columns; walking it pixel by pixel would hold the test up,
    // so clipping has to skip them.
    EXPECT_TRUE(r.DrawLine(-(1LL << 40), -3, 1LL << 40, -3, 1).Empty());
    EXPECT_TRUE(Lit(r).empty());
    // A line from far away through the raster still crosses it.
    r.DrawLine(-(1LL << 40), 4, 1LL << 40, 4, 1);
    for (int x = 0; x < 8; ++x) EXPECT_NE(r.At(x, 4), 0u) << x;
}

TEST(Raster, FillIsHalfOpenAndClipped) {
    Raster r(5, 4);
    EXPECT_EQ(r.Fill({-2, 1, 3, 9}, 7), (Rect{0, 1, 3, 4}));
    EXPECT_EQ(r.At(2, 3), 7u);
    EXPECT_EQ(r.At(3, 3), 0u);
    EXPECT_EQ(r.At(0, 0), 0u);
    EXPECT_TRUE(r.Fill({3, 0, 3, 4}, 7).Empty());
    EXPECT_TRUE(r.Fill({0, 10, 5, 12}, 7).Empty());
}

TEST(Raster, CopyBlockClipsAgainstBothRasters) {
    Raster src(4, 4);
    // The values run from 1 to 34, all different and none 0, so a pixel fetched from the wrong
    // place or not copied shows.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) src.Plot(x, y, 10 * y + x + 1);

    struct Case {
        long long x, y, w, h, xs, ys;
        Rect written;
    };
    // A cut on one side moves the other side too. With source column -2 the first two columns have
    // nothing to read, so source column 0 lands on destination column 2.
    const Case cases[] = {
        {0, 0, 3, 3, 0, 0, {0, 0, 3, 3}},
        {-1, 0, 3, 1, 0, 0, {0, 0, 2, 1}},  // left of the destination
        {0, 0, 3, 1, -2, 0, {2, 0, 3, 1}},  // left of the source
        {2, 2, 5, 5, 0, 0, {2, 2, 3, 3}},   // past the far edges
        {0, 3, 1, 1, 0, 0, {}},             // just below the destination
        {0, 0, 1, 1, 4, 0, {}},             // just right of the source
        {0, 0, 0, 3, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h
                                          << " from " << c.xs << "," << c.ys);
        Raster d(3, 3);
        EXPECT_EQ(CopyBlock(d, c.x, c.y, c.w, c.h, src, c.xs, c.ys), c.written);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) {
                const bool inside = x >= c.written.Left && x < c.written.Right &&
                                    y >= c.written.Top && y < c.written.Bottom;
                // Undo the shift to find the source pixel: with x at -1, destination column 0 must
                // hold source column 1, the value 2.
                const Pixel want = inside ? src.At(int(x - c.x + c.xs), int(y - c.y + c.ys)) : 0;
                EXPECT_EQ(d.At(x, y), want) << x << "," << y;
            }
    }
}

TEST(Raster, CopyWithinOneRasterReadsBeforeItWrites) {
    Raster r(1, 5);
    for (int y = 0; y < 5; ++y) r.Plot(0, y, y + 1);
    // The blocks overlap by three rows. 1 2 3 4 5 must become 1 1 2 3 4; copying in place from the
    // top down would spread the 1 through every row.
    CopyBlock(r, 0, 1, 1, 4, r, 0, 0);
    for (int y = 1; y < 5; ++y) EXPECT_EQ(r.At(0, y), Pixel(y)) << y;
    Raster s(5, 1);
    for (int x = 0; x < 5; ++x) s.Plot(x, 0, x + 1);
    // Shifting the other way breaks a copy that runs from the far end, so one fixed direction
    // cannot pass both halves.
    CopyBlock(s, 0, 0, 4, 1, s, 1, 0);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(s.At(x, 0), Pixel(x + 2)) << x;
}

TEST(Raster, BlendLaysCoverageOverWhatIsThere) {
    Raster r(3, 1);
    r.Fill({0, 0, 3, 1}, 0x00000064);  // blue 100
    const std::uint8_t coverage[] = {0, 255, 128};
    r.Blend(0, 0, coverage, 3, 1, 3, 0x00FFC800);
    EXPECT_EQ(r.At(0, 0), 0x00000064u);  // no coverage: background untouched
    EXPECT_EQ(r.At(1, 0), 0x00FFC800u);
    // Coverage 128 weighs the colour by 128 and the background by 127, and the added 127 rounds to
    // nearest. Red is 32767 / 255 = 128 and blue 12827 / 255 = 50.
    EXPECT_EQ(RedOf(r.At(2, 0)), (255 * 128 + 127) / 255);
    EXPECT_EQ(BlueOf(r.At(2, 0)), (100 * 127 + 127) / 255);
    // Partly off the raster: clipped, no crash.
    EXPECT_EQ(r.Blend(2, -1, coverage, 3, 1, 3, 1), Rect{});
    const std::uint8_t lastOnly[] = {0, 0, 255};
    EXPECT_EQ(r.Blend(-2, 0, lastOnly, 3, 1, 3, 0x00FFFFFF), (Rect{0, 0, 1, 1}));
    EXPECT_EQ(r.At(0, 0), 0x00FFFFFFu);
}

// The same drawing in storage the raster does not own, rows further apart
// than the raster is wide: the same pixels, and the padding between rows
// never written, since a display reads the rows straight from there.
TEST(Raster, DrawsTheSameInStorageItDoesNotOwn) {
    constexpr int kWidth = 9, kHeight = 7;
    // The storage starts full of this value, so the raster's part matches a new raster only if
    // UseStorage blackens it, and a write into the padding shows.
    constexpr Pixel kPadding = 0xDEADBEEF;
    const std::uint8_t coverage[] = {255, 128, 0, 255};
    struct Case {
        const char* name;
        std::function<void(Raster&)> draw;
    };
    const Case cases[] = {
        {"points, clipped",
         [](Raster& r) {
             r.Plot(0, 0, 1);
             r.Plot(8, 6, 2);
             r.Plot(9, 3, 3);
             r.Plot(-1, 3, 3);
         }},
        {"lines crossing every edge",
         [](Raster& r) {
             r.DrawLine(-5, -2, 20, 9, 4);
             r.DrawLine(8, -3, 0, 10, 5);
             r.DrawLine(-100000, 3, 100000, 3, 6);
         }},
        {"fills past the edges",
         [](Raster& r) {
             r.Fill({-3, 2, 40, 4}, 7);
         }},
        {"copies within it",
         [](Raster& r) {
             r.Fill({0, 0, 4, 3}, 8);
             CopyBlock(r, 6, 5, 5, 5, r, 0, 0);
             CopyBlock(r, -1, 1, 9, 9, r, 0, 0);
         }},
        {"blends",
         [&](Raster& r) {
             r.Blend(7, 5, coverage, 2, 2, 2, 0x00FF8040);
             r.Blend(-1, -1, coverage, 4, 1, 4, 0x00102030);
         }},
    };
    for (const int pitch : {kWidth, kWidth + 3, 64}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << ", pitch " << pitch);
            Raster owned(kWidth, kHeight);
            c.draw(owned);
            std::vector<Pixel> storage(static_cast<std::size_t>(pitch) * kHeight, kPadding);
            Raster foreign;
            foreign.UseStorage(storage.data(), kWidth, kHeight, pitch);
            EXPECT_FALSE(foreign.OwnsStorage());
            EXPECT_EQ(foreign.Pitch(), pitch);
            c.draw(foreign);
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < pitch; ++x) {
                    const Pixel stored = storage[static_cast<std::size_t>(y * pitch + x)];
                    if (x < kWidth) {
                        ASSERT_EQ(stored, owned.At(x, y)) << x << "," << y;
                    } else {
                        ASSERT_EQ(stored, kPadding) << x << "," << y;
                    }
                }
            }
            // Copied, the pixels are the copy's own; moved, they stay where they are.
            const Raster copy = foreign;
            EXPECT_TRUE(copy.OwnsStorage());
            EXPECT_EQ(Lit(copy), Lit(owned));
            Raster moved = std::move(foreign);
            EXPECT_EQ(moved.Row(0), storage.data());
            EXPECT_EQ(Lit(moved), Lit(owned));
        }
    }
}

TEST(Raster, GivenStorageStartsBlackAndIsLetGoOfOnResize) {
    // Rows are 4 pixels apart and 3 wide, so index 3 is the first padding pixel and pixel 2,2 sits
    // at 2 * 4 + 2 = 10.
    std::vector<Pixel> storage(4 * 3, 0x00FFFFFF);
    Raster r(2, 2);
    r.Plot(1, 1, 9);
    r.UseStorage(storage.data(), 3, 3, 4);
    EXPECT_EQ(r.Width(), 3);
    EXPECT_TRUE(Lit(r).empty());
    EXPECT_EQ(storage[3], 0x00FFFFFFu);  // the padding is not the raster's
    r.Plot(2, 2, 5);
    EXPECT_EQ(storage[2 * 4 + 2], 5u);
    r.Resize(2, 2);
    EXPECT_TRUE(r.OwnsStorage());
    r.Plot(0, 0, 6);
    EXPECT_EQ(storage[0], 0u);  // drawing goes to its own pixels again
    EXPECT_EQ(r.Pitch(), 2);
    // Resized, even to the same size, it is all black again.
    r.Resize(2, 2);
    EXPECT_TRUE(Lit(r).empty());

    // Storage said to hold zeros already is not written at all.
    std::vector<Pixel> untouched(4 * 3, 0x00FFFFFF);
    // The last argument promises zeros. Handing over white pixels instead makes a needless
    // clearing visible, and the raster then reads the white back.
    r.UseStorage(untouched.data(), 3, 3, 4, true);
    EXPECT_EQ(untouched, std::vector<Pixel>(4 * 3, 0x00FFFFFF));
    EXPECT_EQ(r.At(2, 2), 0x00FFFFFFu);
}

// A display's next buffer, holding the screen already: the raster draws on
// there, what it held the same, and the memory it drew in before untouched.
TEST(Raster, MovedToStorageItDrawsOnThereAsItWas) {
    std::vector<Pixel> first(5 * 3, 0), second(6 * 3, 0x00ABCDEF);
    Raster r;
    r.UseStorage(first.data(), 4, 3, 5);
    r.Fill({0, 0, 4, 3}, 3);
    for (int y = 0; y < 3; ++y)
        std::copy(first.begin() + y * 5, first.begin() + y * 5 + 4, second.begin() + y * 6);
    r.MoveToStorage(second.data(), 6);
    EXPECT_EQ(r.Width(), 4);
    EXPECT_EQ(r.Pitch(), 6);
    EXPECT_FALSE(r.OwnsStorage());
    EXPECT_EQ(r.At(3, 2), 3u);
    r.Plot(3, 2, 4);
    EXPECT_EQ(second[2 * 6 + 3], 4u);
    EXPECT_EQ(first[2 * 5 + 3], 3u);
    EXPECT_EQ(second[2 * 6 + 4], 0x00ABCDEFu);  // beyond its width, not its own
    // From storage of its own, that storage is let go of.
    Raster own(4, 3);
    own.Fill(own.Bounds(), 5);
    std::vector<Pixel> third(4 * 3, 5);
    own.MoveToStorage(third.data(), 4);
    own.Plot(0, 0, 6);
    EXPECT_EQ(third[0], 6u);
}

}  // namespace
}  // namespace zarvo
