/*
 * Checks how the form paints its blue banded backdrops and wipes them onto the window, against a
 * headless host that records each call and keeps both surfaces as pixels. Painted fills the
 * picture with a marker first, so that pixels the backdrop leaves alone stand out. Wiped turns the
 * recorded copies into the order and number of the strips. ClearCalls parts the set-up from the
 * step under test, while HorizontalBands and WipeToggle carry the form's state from one step to
 * the next. The last test drives the host alone, for the order of copies and drawing.
 */
#include <gtest/gtest.h>

#include <map>

#include "backdrop/band_colour.h"
#include "tests/show_fixture.h"

namespace zarvo::testing {
namespace {

// The band colours expected below have no red and no green, and the marker has both, so it cannot
// pass for a band.
constexpr Colour kMarkerColour = RGB(0x56, 0x34, 0x12);  // what a surface held before
constexpr Pixel kMarker = PixelOf(kMarkerColour);

// Paints the given backdrop into a picture first filled with the marker.
struct Painted {
    // The marker goes in after Form_Load and before the backdrop, so what is left of it shows
    // exactly which pixels PaintNextBackdrop did not touch.
    Painted(int width, int height, bool horizontal) : show({.Width = width, .Height = height}) {
        show.form->Form_Load();
        // This brush is the extra 1 in the counts the coverage test expects. It is deleted before
        // the bands are painted, or two brushes would be alive at once.
        Brush brush = show.host->CreateSolidBrush(kMarkerColour);
        show.host->FillRect(Surface::Pic1, LongRect{0, 0, width, height}, brush);
        show.host->DeleteObject(brush);
        // PaintNextBackdrop turns the bands before it paints.
        show.form->HorizontalBands = !horizontal;
        // With the set-up's calls dropped, index 0 is the first band's CreateSolidBrush. The brush
        // counters keep their values, which is why the marker's brush is still counted.
        show.host->ClearCalls();
        show.form->PaintNextBackdrop();
    }
    const Raster& pic() const { return show.host->Picture(); }
    Show show;
};

// Band i has blue i up to 100 and 200 - i from there on: 101 gives 99 and 199 gives 1. Both ends
// are black.
TEST(Backdrop, BandColoursRiseToBlue100AndFallAgain) {
    EXPECT_EQ(BandColour(0), RGB(0, 0, 0));
    EXPECT_EQ(BandColour(1), RGB(0, 0, 1));
    EXPECT_EQ(BandColour(100), RGB(0, 0, 100));
    EXPECT_EQ(BandColour(101), RGB(0, 0, 99));
    EXPECT_EQ(BandColour(199), RGB(0, 0, 1));
    EXPECT_EQ(BandColour(200), RGB(0, 0, 0));
}

// What one screen size should give. A thickness is the side divided by 200 without the remainder,
// and the covered length is 201 times that, cut off at the side: 480 rows give 2 and 402, while
// 600 rows give 3 and 603, of which 600 are in the picture.
struct CoverageCase {
    int width, height;
    int rowThickness, rowsCovered;
    int columnThickness, columnsCovered;
};

TEST(Backdrop, BandsCoverTheirThicknessTimes201AndLeaveTheRestAsItWas) {
    const CoverageCase cases[] =
        {
            {640, 480, 2, 402, 3, 603},   {800, 600, 3, 600, 4, 800},
            {1024, 768, 3, 603, 5, 1005}, {1280, 1024, 5, 1005, 6, 1206},
            {300, 150, 0, 0, 1, 201},  // under 200 high: horizontal bands paint nothing
        };
    for (const auto& c : cases) {
        for (bool horizontal : {true, false}) {
            SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height
                                              << (horizontal ? " horizontal" : " vertical"));
            Painted p(c.width, c.height, horizontal);
            const int thickness = horizontal ? c.rowThickness : c.columnThickness;
            const int covered = horizontal ? c.rowsCovered : c.columnsCovered;
            const int length = horizontal ? c.height : c.width;
            for (int at = 0; at < length; ++at) {
                // Read along the line across the bands, on a middle line of the other axis.
                const Pixel px =
                    horizontal ? p.pic().At(c.width / 2, at) : p.pic().At(at, c.height / 2);
                // A thickness of 0 is never divided by, as covered is then 0 and the marker is
                // wanted at every place. With 480 rows, row 401 is in band 401 / 2 = 200 and row
                // 402 is the first to keep the marker.
                const Pixel want = at < covered ? PixelOf(BandColour(at / thickness)) : kMarker;
                ASSERT_EQ(px, want) << "at " << at;
            }
            // Bands run the whole way across.
            const int across = horizontal ? c.width : c.height;
            const int at = std::min(covered, length) / 2;
            for (int o = 0; o < across; ++o) {
                const Pixel px = horizontal ? p.pic().At(o, at) : p.pic().At(at, o);
                ASSERT_EQ(px, horizontal ? p.pic().At(0, at) : p.pic().At(at, 0)) << o;
            }
            // One brush for the marker and 201 for the bands, also where the thickness is 0 and
            // the bands are empty.
            EXPECT_EQ(p.show.host->BrushesCreated(), 1 + 201);
            EXPECT_EQ(p.show.host->BrushesDeleted(), 1 + 201);
            // Holds only if each band's brush is deleted before the next one is created.
            EXPECT_EQ(p.show.host->MostBrushesAlive(), 1);
        }
    }
}

TEST(Backdrop, EachBandIsCreatedFilledAndDeletedInTurn) {
    Painted p(800, 600, true);
    const auto calls = p.show.host->Calls();
    std::vector<std::string_view> expected;
    for (int i = 0; i <= 200; ++i) {
        const auto band = NamesOf<calls::CreateSolidBrush, calls::FillRect, calls::DeleteObject>();
        expected.insert(expected.end(), band.begin(), band.end());
    }
    // The 201 bands take calls 0 to 602, so the Refresh is call 603 and comes once for the whole
    // backdrop, not once a band.
    expected.push_back(calls::Refresh::Name);
    std::vector<std::string_view> names = Names(calls);
    ASSERT_GE(names.size(), expected.size());
    // Calls after the Refresh are not compared. The size is asserted first, since resize would
    // otherwise fill a short list up with empty names.
    names.resize(expected.size());
    ASSERT_EQ(names, expected);
    // Band 200 lies at rows 600 to 602, past the bottom.
    const auto& last = std::get<calls::FillRect>(calls[3 * 200 + 1]);
    // Band i makes its calls at 3 * i to 3 * i + 2, so band 200 creates its brush at 600 and fills
    // at 601. The fill must use that same brush, and its rectangle is passed on unclipped.
    EXPECT_TRUE(last == (calls::FillRect{Surface::Pic1, {0, 600, 800, 603},
                                         std::get<calls::CreateSolidBrush>(calls[3 * 200]).Brush}));
    // BandRect still holds the last band after painting: 201 * 3 = 603. The last row in the
    // picture, 599, belongs to band 199 with blue 1, not to the black band 200.
    EXPECT_EQ(p.show.form->BandRect.Bottom, 603);
    EXPECT_EQ(p.pic().At(0, 599), PixelOf(RGB(0, 0, 1)));
}

// Unlike the later backdrops, this one is painted on the window and then copied whole into the
// picture, so that both surfaces begin alike.
TEST(Backdrop, TheFirstBackdropGoesOnTheWindowThroughItsKeptImageAndIntoThePicture) {
    Show show;
    show.form->Form_Load();
    show.host->ClearCalls();
    show.form->PaintInitialBackdrop();
    EXPECT_TRUE(show.form->HorizontalBands);
    const auto calls = show.host->Calls();
    const auto names = Names(calls);
    ASSERT_TRUE(std::holds_alternative<calls::SetKeptImage>(calls.front()));
    EXPECT_TRUE(std::get<calls::SetKeptImage>(calls.front()) ==
                (calls::SetKeptImage{Surface::Window, true}));
    // The copy into the picture has to be the last call, after the Refresh, or it could miss bands
    // not yet on the window.
    EXPECT_EQ(std::vector<std::string_view>(names.end() - 3, names.end()),
              (NamesOf<calls::Refresh, calls::SetKeptImage, calls::BitBlt>()));
    ASSERT_TRUE(std::holds_alternative<calls::BitBlt>(calls.back()));
    EXPECT_TRUE(std::get<calls::BitBlt>(calls.back()) ==
                (calls::BitBlt{Surface::Pic1, 0, 0, 800, 600, Surface::Window, 0, 0, SRCCOPY}));
    // Bands are 3 rows high here: rows 0 and 2 share band 0, row 3 begins band 1, rows 300 and 301
    // are in band 100, the brightest, and row 599 is in band 199.
    for (int y : {0, 2, 3, 300, 301, 599}) {
        EXPECT_EQ(show.host->Screen().At(17, y), PixelOf(BandColour(y / 3))) << y;
        EXPECT_EQ(show.host->Picture().At(799, y), PixelOf(BandColour(y / 3))) << y;
    }
}

// At 8 bits a pixel neither backdrop call may create a brush or leave HorizontalBands set. The
// reveal then copies the black picture over the whole window, so nothing of the figure may remain
// either.
TEST(Backdrop, AnEightBitDisplayKeepsEverythingBlack) {
    Show show({.Width = 320, .Height = 240, .BitsPerPixel = 8});
    show.form->Form_Load();
    show.form->PaintInitialBackdrop();
    show.form->DrawFigure(120, 48, 24);
    show.form->PaintNextBackdrop();
    EXPECT_FALSE(show.form->HorizontalBands);
    EXPECT_EQ(show.host->BrushesCreated(), 0);
    show.form->RevealBackdrop();
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            ASSERT_EQ(show.host->Screen().At(x, y), 0u) << x << "," << y;
            ASSERT_EQ(show.host->Picture().At(x, y), 0u) << x << "," << y;
        }
}

// Columns (or rows) a wipe copied, in order, with how often each was copied.
struct Strips {
    std::vector<int> order;
    // Sorted by place, so its first and last keys are the lowest and highest strip copied.
    std::map<int, int> times;
};

// Each BitBlt on record is taken for a strip of the wipe, so copies made earlier must be cleared
// away first; other calls are skipped.
Strips Wiped(const std::vector<HostCall>& calls, bool columns) {
    Strips s;
    for (const auto& call : calls) {
        const auto* c = std::get_if<calls::BitBlt>(&call);
        if (c == nullptr) continue;
        EXPECT_EQ(c->Destination, Surface::Window);
        EXPECT_EQ(c->Source, Surface::Pic1);
        EXPECT_EQ(c->Rop, SRCCOPY);
        const int at = columns ? c->X : c->Y;
        // The same place on both surfaces, one pixel thick.
        EXPECT_EQ(c->XSource, c->X);
        EXPECT_EQ(c->YSource, c->Y);
        EXPECT_EQ(columns ? c->Width : c->Height, 1);
        s.order.push_back(at);
        s.times[at]++;
    }
    return s;
}

TEST(Wipes, EveryStripIsCopiedForOddAndEvenSizes) {
    struct Case {
        int width, height;
        bool horizontal;
    };
    for (const auto& c : {Case{1023, 767, true}, Case{1023, 767, false}, Case{800, 600, true},
                          Case{800, 600, false}, Case{1021, 769, false}}) {
        SCOPED_TRACE(::testing::Message()
                     << c.width << "x" << c.height << " " << (c.horizontal ? "columns" : "rows"));
        Show show({.Width = c.width, .Height = c.height});
        show.form->Form_Load();
        // Chooses the wipe: RevealBackdrop sweeps by columns when this is true and by rows when it
        // is false.
        show.form->HorizontalBands = c.horizontal;
        show.host->ClearCalls();
        show.form->RevealBackdrop();
        const Strips s = Wiped(show.host->Calls(), c.horizontal);
        const int size = c.horizontal ? c.width : c.height;
        const int centre = c.horizontal ? show.form->CentreX : show.form->CentreY;
        // Strips are copied in pairs, one pair for each step from 0 to the centre: 1023 columns
        // have their centre at 512, so 2 * 513 = 1026 copies.
        EXPECT_EQ(s.order.size(), std::size_t(2 * (centre + 1)));
        // A strip may be copied twice, but none on the screen may be left out.
        for (int at = 0; at < size; ++at) EXPECT_GE(s.times.count(at), 1u) << at;
        if (c.horizontal) {
            EXPECT_EQ(s.order[0], centre);
            // The first pair of an outward wipe falls on the centre column for both of its sides.
            EXPECT_EQ(s.times.at(centre), 2);
        } else {
            EXPECT_EQ(s.order[0], 0);
            EXPECT_EQ(s.order[1], size);  // the far edge: outside both surfaces
        }
    }
}

TEST(Wipes, A1023WideScreenCopiesTheColumnsThePicturesSay) {
    Show show({.Width = 1023, .Height = 100});
    show.form->Form_Load();
    // Half of 1023 is 511.5, and the centre is expected at 512.
    ASSERT_EQ(show.form->CentreX, 512);
    show.form->WipeColumns();  // centre out
    Strips out = Wiped(show.host->Calls(), true);
    EXPECT_EQ(out.times.begin()->first, 0);
    // The pairs run from 512 down to 0 and up to 1024. The screen ends at column 1022, so the last
    // two on the right lie outside it.
    EXPECT_EQ(out.times.rbegin()->first, 1024);
    EXPECT_EQ(out.times.at(512), 2);
    show.host->ClearCalls();
    show.form->WipeColumns();  // edges in
    Strips in = Wiped(show.host->Calls(), true);
    EXPECT_EQ(in.times.begin()->first, 0);
    EXPECT_EQ(in.times.rbegin()->first, 1023);
    // Going inwards, the left strip runs from 0 to 512 and the right one from 1023 down to 511.
    // They cross in the middle, so 511 and 512 are each copied twice.
    EXPECT_EQ(in.times.at(511), 2);
    EXPECT_EQ(in.times.at(512), 2);
    EXPECT_EQ(in.order[0], 0);
    EXPECT_EQ(in.order[1], 1023);
}

TEST(Wipes, ColumnWipesAlternateStartingFromTheCentre) {
    Show show({.Width = 400, .Height = 300});
    show.form->Form_Load();
    for (int call = 0; call < 4; ++call) {
        show.host->ClearCalls();
        show.form->WipeColumns();
        const Strips s = Wiped(show.host->Calls(), true);
        EXPECT_EQ(s.order[0], call % 2 == 0 ? 200 : 0) << call;
        // Each call turns the toggle: it is true after an outward wipe, and the next call then
        // starts at column 0 and leaves it false.
        EXPECT_EQ(show.form->WipeToggle, call % 2 == 0);
    }
}

TEST(Wipes, RevealSweepsByHorizontalBandsAloneAndCopiesThePicture) {
    for (bool horizontal : {true, false}) {
        Show show({.Width = 400, .Height = 300});
        show.form->Form_Load();
        show.form->PaintInitialBackdrop();
        show.form->DrawFigure(150, 60, 30);
        show.form->HorizontalBands = horizontal;
        show.form->WipeToggle = !horizontal;  // must not matter
        show.host->ClearCalls();
        show.form->RevealBackdrop();
        const Strips s = Wiped(show.host->Calls(), horizontal);
        // Column 200 is the centre of 400; the sweep by rows starts at the top edge instead.
        EXPECT_EQ(s.order[0], horizontal ? 200 : 0);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                ASSERT_EQ(show.host->Screen().At(x, y), show.host->Picture().At(x, y));
    }
}

}  // namespace
}  // namespace zarvo::testing

namespace zarvo::testing {
namespace {

TEST(Wipes, ColumnCopiesLandInTheirPlaceAmongOtherDrawing) {
    // Each step's effect must show exactly as if every copy ran at once.
    HeadlessHost host({.Width = 6, .Height = 4});
    host.MaximiseWindow();
    host.PlacePicture(0, 0, 6, 4);
    const auto fill = [&](Surface surface, Colour colour) {
        const Brush b = host.CreateSolidBrush(colour);
        host.FillRect(surface, LongRect{0, 0, 6, 4}, b);
        host.DeleteObject(b);
    };
    const auto column = [&](int x) {
        host.BitBlt(Surface::Window, x, 0, 1, 4, Surface::Pic1, x, 0, SRCCOPY);
    };
    fill(Surface::Pic1, RGB(1, 0, 0));
    column(1);
    column(2);
    fill(Surface::Pic1,
         RGB(2, 0, 0));  // later changes to the picture must not reach copied columns
    column(3);
    // Column 2 was copied before this point, so a host that puts copies off must still lay the
    // column beneath it.
    host.Point(2, 1, RGB(3, 0, 0));  // drawing after a copy stays on top of it
    column(7);                       // outside both: nothing
    const Raster& screen = host.Screen();
    // Columns 1 and 2 keep the picture's first colour and column 3 has its second. Columns 0, 4
    // and 5 were never copied and stay 0.
    const Pixel expected[6] = {
        0, PixelOf(RGB(1, 0, 0)), PixelOf(RGB(1, 0, 0)), PixelOf(RGB(2, 0, 0)), 0, 0};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const Pixel want = (x == 2 && y == 1) ? PixelOf(RGB(3, 0, 0)) : expected[x];
            EXPECT_EQ(screen.At(x, y), want) << x << "," << y;
        }
}

}  // namespace
}  // namespace zarvo::testing
