/*
 * Holds the banded picture to a plain raster: the same fills and copies go to both, and what they
 * return and the pixels read back must agree. Both carries the pair and does the comparing. The
 * pixels look the same however the picture stores them, so HeldAsBands is checked separately, to
 * tell whether a drawing is still kept as bands. Further tests take in a screen whose top bytes
 * differ and copy out of the picture with clipping.
 */
#include "host/banded_picture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zarvo {
namespace {

// The same drawing on the banded picture and on a plain raster, which must
// read alike pixel for pixel whichever way the picture holds them.
struct Both {
    Both(int width, int height) : plain(width, height) { banded.Resize(width, height); }

    // The results are compared as well as the pixels, so a clipped or empty fill has to be
    // reported the same way by both.
    void Fill(const Rect& r, Pixel colour) {
        EXPECT_EQ(banded.Fill(r, colour), plain.Fill(r, colour));
    }
    void CopyFrom(const Raster& source, long long x, long long y, long long w, long long h,
                  long long xs, long long ys) {
        EXPECT_EQ(banded.CopyFrom(x, y, w, h, source, xs, ys),
                  CopyBlock(plain, x, y, w, h, source, xs, ys));
    }
    // The plain raster is source and destination at once, so where the two areas overlap, what
    // CopyBlock does within one raster is the measure.
    void CopyWithin(long long x, long long y, long long w, long long h, long long xs,
                    long long ys) {
        EXPECT_EQ(banded.CopyWithin(x, y, w, h, xs, ys), CopyBlock(plain, x, y, w, h, plain, xs, ys));
    }

    // Reads each pixel in three ways, by row, singly and through Pixels, since each may take its
    // own path through the bands.
    void ExpectAlike() const {
        const int w = plain.Width(), h = plain.Height();
        std::vector<Pixel> row(static_cast<std::size_t>(w));
        for (int y = 0; y < h; ++y) {
            banded.ReadRow(y, 0, w, row.data());
            for (int x = 0; x < w; ++x) {
                ASSERT_EQ(row[x], plain.At(x, y)) << x << "," << y;
                ASSERT_EQ(banded.At(x, y), plain.At(x, y)) << x << "," << y;
                ASSERT_EQ(banded.Pixels().At(x, y), plain.At(x, y)) << x << "," << y;
            }
        }
        // Part of a row lands where it is asked for and nowhere else.
        if (w >= 4 && h > 0) {
            // The third argument of ReadRow is an end, not a count: at a width of 230 it reads
            // columns 1 to 227, and places 0 and 228 must keep the filler. A width of 4 is the
            // least that leaves a column to read.
            std::vector<Pixel> part(static_cast<std::size_t>(w), 0xDEADu);
            banded.ReadRow(h - 1, 1, w - 2, part.data() + 1);
            EXPECT_EQ(part[0], 0xDEADu);
            EXPECT_EQ(part[w - 2], 0xDEADu);
            for (int x = 1; x < w - 2; ++x) ASSERT_EQ(part[x], plain.At(x, h - 1)) << x;
        }
    }

    BandedPicture banded;
    Raster plain;
};

// Backdrops as the show paints them: 201 bands of a thickness that falls short
// of the picture, rows and columns in turn, each over what the last left.
void Backdrop(Both& both, bool rows, int round) {
    const int w = both.plain.Width(), h = both.plain.Height();
    // At 230 by 410, rows are 2 thick and cover 402 of 410, and columns are 1 thick and cover 201
    // of 230, so a strip of the backdrop before stays in sight.
    const int thickness = rows ? h / 200 : w / 200;
    for (int i = 0; i <= 200; ++i) {
        // Differs for each band and round and is never 0, so a band out of place, left from an
        // earlier round or missing shows up as a wrong pixel.
        const Pixel colour = static_cast<Pixel>(round * 1000 + i + 1);
        both.Fill(rows ? Rect{0, thickness * i, w, thickness * (i + 1)}
                       : Rect{thickness * i, 0, thickness * (i + 1), h},
                  colour);
    }
}

TEST(BandedPicture, ReadsAsTheSameDrawingOnPlainPixelsWouldRead) {
    Raster rows(230, 410), columns(230, 410), figure(230, 410);
    for (int y = 0; y < 410; ++y) {
        for (int x = 0; x < 230; ++x) {
            // Each row of one screen and each column of the other has a colour of its own, so
            // nothing can be merged and all 410 rows or 230 columns must be kept.
            rows.Plot(x, y, static_cast<Pixel>(7 * y + 1));
            columns.Plot(x, y, static_cast<Pixel>(5 * x + 2));
        }
    }
    figure.Fill({0, 0, 230, 410}, 3);
    // The slanting line makes this screen neither rows nor columns of one colour.
    figure.DrawLine(3, 5, 200, 400, 0xFFFFFFu);
    struct Case {
        std::string name;
        std::function<void(Both&)> draw;
        bool bands;  // whether it is still held as bands after
    };
    const Case cases[] = {
        {"black from the start", [](Both&) {}, true},
        {"backdrops in turn",
         [](Both& b) {
             // Rounds 0, 2 and 4 paint rows, 1 and 3 columns. The corner from column 201 and row
             // 402 on is reached by neither and stays black.
             for (int round = 0; round < 5; ++round) Backdrop(b, round % 2 == 0, round);
         },
         true},
        {"stripes ever shorter, each leaving some of the last in sight",
         [](Both& b) {
             for (int i = 0; i < 30; ++i) {
                 // Both the height and the width shrink with each step, from 400 to 23 and from
                 // 220 to 17, so edges of earlier stripes pile up in sight and the picture is
                 // expected to give up its bands.
                 b.Fill({0, 0, 230, 400 - 13 * i}, static_cast<Pixel>(i + 1));
                 b.Fill({0, 0, 220 - 7 * i, 410}, static_cast<Pixel>(i + 100));
             }
         },
         false},
        {"bands beyond the edges, and nothing at all",
         [](Both& b) {
             // Clipped to the picture, this is rows 400 to 409 over the full width, and the next
             // is columns 200 to 229 over the full height, so both still count as bands. The third
             // has no width and must change nothing.
             b.Fill({-50, 400, 900, 800}, 9);
             b.Fill({200, -5, 260, 900}, 8);
             b.Fill({5, 5, 5, 9}, 7);
         },
         true},
        {"one band covering everything hides all before it",
         [](Both& b) {
             Backdrop(b, true, 1);
             Backdrop(b, false, 2);
             b.Fill({0, 0, 230, 410}, 4);
             Backdrop(b, false, 3);
         },
         true},
        {"a box that is no band",
         [](Both& b) {
             Backdrop(b, true, 1);
             // Ten pixels square, it spans neither the full width nor the full height. The columns
             // painted next hide it completely, yet the picture is not expected to go back to
             // bands.
             b.Fill({10, 10, 20, 20}, 5);
             Backdrop(b, false, 2);
         },
         false},
        {"a screen of rows taken whole",
         [&](Both& b) {
             Backdrop(b, false, 1);
             // A copy over the whole picture replaces what was there, so the screen's own rows
             // decide, and the columns after it are again bands over bands.
             b.CopyFrom(rows, 0, 0, 230, 410, 0, 0);
             Backdrop(b, false, 2);
         },
         true},
        {"a screen of columns taken whole",
         [&](Both& b) { b.CopyFrom(columns, 0, 0, 230, 410, 0, 0); }, true},
        {"a screen of drawing taken whole, then bands over it",
         [&](Both& b) {
             b.CopyFrom(figure, 0, 0, 230, 410, 0, 0);
             // These rows cover 0 to 401 and so hide the line, which ends at row 400, but that
             // does not bring the bands back.
             Backdrop(b, true, 1);
         },
         false},
        {"part of a screen",
         [&](Both& b) {
             Backdrop(b, true, 1);
             // After clipping this lands on columns 0 to 96 from row 7 down, read from column 3
             // and row 2 on. It spans neither side in full, so bands cannot hold it.
             b.CopyFrom(columns, -3, 7, 100, 1000, 0, 2);
         },
         false},
        {"a copy within",
         [](Both& b) {
             Backdrop(b, true, 1);
             Backdrop(b, false, 2);
             // The areas overlap: columns 0 to 149 go to 3 to 152, and rows 0 to 299 to 9 to 308.
             b.CopyWithin(3, 9, 150, 300, 0, 0);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Both both(230, 410);
        c.draw(both);
        both.ExpectAlike();
        // Checked after all the reading, so reading through Pixels must not turn a banded picture
        // into plain pixels.
        EXPECT_EQ(both.banded.HeldAsBands(), c.bands);
        // Resizing, even to the same size, starts afresh: black, and held as bands whatever was
        // drawn before.
        both.banded.Resize(230, 410);
        EXPECT_TRUE(both.banded.HeldAsBands());
        EXPECT_EQ(both.banded.At(229, 409), 0u);
    }
}

// A screen drawn in a display's memory may have the top byte set in some
// of its pixels and not in others (set as it was presented): taken whole, it
// is held as the bands of its colours all the same.
TEST(BandedPicture, AScreenOfBandsIsBandsWhateverTheTopByteHolds) {
    constexpr Pixel kDisplayByte = 0xFF000000u;
    for (const bool rows : {true, false}) {
        SCOPED_TRACE(rows ? "rows" : "columns");
        Raster screen(120, 90);
        for (int y = 0; y < 90; ++y) {
            for (int x = 0; x < 120; ++x) {
                const Pixel colour = static_cast<Pixel>(rows ? 3 * y + 1 : 5 * x + 2);
                // One pixel in three along each row and column gets the top byte, so no line is
                // uniform unless that byte is left out of the comparison.
                screen.Plot(x, y, (x + y) % 3 == 0 ? colour | kDisplayByte : colour);
            }
        }
        BandedPicture picture;
        picture.Resize(120, 90);
        picture.CopyFrom(0, 0, 120, 90, screen, 0, 0);
        EXPECT_TRUE(picture.HeldAsBands());
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 120; ++x)
                ASSERT_EQ(picture.At(x, y), screen.At(x, y) & kColourBits) << x << "," << y;
    }
}

TEST(BandedPicture, CopiesOutOfItClipAsBlockCopiesDo) {
    Both both(64, 48);
    Backdrop(both, true, 1);
    Backdrop(both, false, 2);
    // The target is 50 by 40 and the picture 64 by 48, so copies run over the edges of both. At x
    // -5 the first pixel to land is source column 5. From source column -4 to target column 10,
    // column 0 falls on 14. Those at row 47, at columns 63 and 70 and of width 0 must change
    // nothing.
    const struct {
        long long x, y, w, h, xs, ys;
    } copies[] = {{0, 0, 64, 48, 0, 0},  {-5, 3, 20, 10, 0, 0}, {10, 10, 100, 100, -4, 2},
                  {0, 47, 64, 1, 0, 47}, {63, 0, 1, 48, 63, 0}, {5, 5, 0, 10, 0, 0},
                  {70, 0, 4, 4, 0, 0}};
    for (const auto& c : copies) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h
                                          << " from " << c.xs << "," << c.ys);
        Raster fromBands(50, 40), fromPixels(50, 40);
        // Both targets start in the same colour, so pixels outside the clipped area can be seen to
        // be left alone.
        fromBands.Fill({0, 0, 50, 40}, 0x123456u);
        fromPixels.Fill({0, 0, 50, 40}, 0x123456u);
        EXPECT_EQ(both.banded.CopyTo(fromBands, c.x, c.y, c.w, c.h, c.xs, c.ys),
                  CopyBlock(fromPixels, c.x, c.y, c.w, c.h, both.plain, c.xs, c.ys));
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 50; ++x) ASSERT_EQ(fromBands.At(x, y), fromPixels.At(x, y));
    }
}

}  // namespace
}  // namespace zarvo
