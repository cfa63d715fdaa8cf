/*
 * Checks the wording of the status line, and where, when and in which colour the title and status
 * are put on a headless host. StatusText is called directly with a time and the seconds watched.
 * The other tests load a show first, which fixes its start time, then run ShowTitle or ShowStatus
 * and read back the calls that the host recorded. Time is the host's own clock, which the tests
 * set or advance, so anything that depends on the start time must be arranged before loading.
 */
#include <gtest/gtest.h>

#include "captions/status_text.h"
#include "tests/show_fixture.h"

namespace zarvo::testing {
namespace {

// Goes through a count of seconds and back, so the value is one that the calendar code itself
// produces.
LocalTime At(int year, int month, int day, int hour, int minute, int second = 0) {
    return CivilTime(CivilSeconds(year, month, day, hour, minute, second));
}

// The hour is padded with a blank to two places; noon is PM12 but midnight is AM 0. Watched
// seconds are rounded to a whole number first and then cut to minutes: 119.5 becomes 120 and gives
// 2, while 119.4 becomes 119 and gives 1.
TEST(StatusText, WritesDateTwelveHourTimeAndMinutesWatched) {
    struct Case {
        LocalTime now;
        double watched;
        const char* text;
    };
    const Case cases[] = {
        {At(1998, 5, 13, 13, 8, 40), 3 * 3600 + 8 * 60 + 40,
         "* ZARVO-2 * 05-13-1998 PM 1:08 * Spend 188 minutes *"},
        {At(1998, 5, 13, 10, 30, 10), 30 * 60 + 10,
         "* ZARVO-2 * 05-13-1998 AM10:30 * Spend 30 minutes *"},
        {At(1998, 5, 14, 0, 20), 30 * 60, "* ZARVO-2 * 05-14-1998 AM 0:20 * Spend 30 minutes *"},
        {At(2026, 12, 20, 12, 0), 0, "* ZARVO-2 * 12-20-2026 PM12:00 * Spend 0 minutes *"},
        {At(2026, 12, 20, 23, 59), 61, "* ZARVO-2 * 12-20-2026 PM11:59 * Spend 1 minutes *"},
        {At(2026, 1, 2, 11, 5), 119.5, "* ZARVO-2 * 01-02-2026 AM11:05 * Spend 2 minutes *"},
        {At(2026, 1, 2, 11, 5), 118.5, "* ZARVO-2 * 01-02-2026 AM11:05 * Spend 1 minutes *"},
        {At(2026, 1, 2, 11, 5), 119.4, "* ZARVO-2 * 01-02-2026 AM11:05 * Spend 1 minutes *"},
        // Runs of more than a day and across a month's end count true.
        {At(2026, 2, 1, 12, 0), 26 * 3600.0,
         "* ZARVO-2 * 02-01-2026 PM12:00 * Spend 1560 minutes *"},
        {At(2026, 3, 1, 0, 10), 20 * 60, "* ZARVO-2 * 03-01-2026 AM 0:10 * Spend 20 minutes *"},
    };
    for (const auto& c : cases) EXPECT_EQ(StatusText(c.now, c.watched), c.text);
}

// Loads the show and then clears the recorded calls, so what a test reads back comes from the
// method it runs and not from loading.
struct Placed {
    explicit Placed(HeadlessOptions options) : show(options) {
        show.form->Form_Load();
        show.host->ClearCalls();
    }
    Show show;
};

TEST(Title, ThreeGoldenLinesAtTheirScaledPlacesThenThreeSeconds) {
    struct Case {
        int width, height;
        float s;
        float line2x, line2y;
    };
    // The scale is the width over 800, so 1024 gives 1.28. The second line then starts at 512 -
    // 310 * 1.28 = 115.2 and 384 - 60 * 1.28 = 307.2.
    for (const auto& c : {Case{800, 600, 1.0f, 90, 240}, Case{1024, 768, 1.28f, 115.2f, 307.2f}}) {
        SCOPED_TRACE(c.width);
        Placed p({.Width = c.width, .Height = c.height});
        const double start = p.show.host->MonotonicSeconds();
        p.show.form->ShowTitle();
        EXPECT_NEAR(p.show.host->MonotonicSeconds() - start, 3.0, 0.01);
        EXPECT_EQ(p.show.form->CycleCount, 1);

        const auto texts = p.show.host->CallsOf<calls::Text>();
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts[0].Content, "KELVARONDINE");
        EXPECT_EQ(texts[1].Content, "*  ZARVOTRELLA 2  *");
        const float cx = c.width / 2.0f, cy = c.height / 2.0f;
        const float expected[3][3] = {{cx - 110 * c.s, cy - 140 * c.s, 28 * c.s},
                                      {cx - 310 * c.s, cy - 60 * c.s, 48 * c.s},
                                      {cx - 130 * c.s, cy + 100 * c.s, 18 * c.s}};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(texts[i].X, expected[i][0]);
            EXPECT_FLOAT_EQ(texts[i].Y, expected[i][1]);
            EXPECT_FLOAT_EQ(texts[i].Points, expected[i][2]);
            EXPECT_TRUE(texts[i].Bold);
            EXPECT_TRUE(texts[i].Italic);
            EXPECT_EQ(texts[i].Fore, RGB(255, 200, 0));
        }
        // These literal places back up the formula above, which could otherwise share a mistake
        // with the code it checks.
        EXPECT_FLOAT_EQ(texts[1].X, c.line2x);
        EXPECT_FLOAT_EQ(texts[1].Y, c.line2y);
        EXPECT_EQ(texts[2].Content.find('\n'), std::string::npos);
        EXPECT_EQ(p.show.host->Style().Face, "\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D");
        // The glyphs land on the window only, never in the picture.
        const int x = int(expected[1][0]) + 2, y = int(expected[1][1]) + 2;
        EXPECT_EQ(p.show.host->Screen().At(x, y), PixelOf(RGB(255, 200, 0)));
        EXPECT_EQ(p.show.host->Picture().At(x, y), 0u);
    }
}

TEST(Status, ARandomColourLineBelowTheCentreThenAColumnWipe) {
    struct Case {
        int width;
        double twips;
        float size;
    };
    // floor(TwipsPerPixel * 20 / 15) points, times the scale.
    for (const auto& c : {Case{800, 15, 20}, Case{800, 12, 16}, Case{1024, 15, 25.6f},
                          Case{800, 10, 13}, Case{800, 24, 32}}) {
        SCOPED_TRACE(::testing::Message() << c.width << " at " << c.twips);
        const int height = c.width * 3 / 4;
        Placed p({.Width = c.width, .Height = height, .TwipsPerPixel = c.twips});
        p.show.host->Advance(30 * 60 + 10);
        // One draw for each channel, in the order red, green, blue. Each is multiplied by 255 and
        // cut: 127.5 gives 127 and 254.7 gives 254.
        p.show.host->QueueRandom({0.5f, 0.999f, 0.0f});
        p.show.form->ShowStatus();
        EXPECT_EQ(p.show.host->RandomDraws(), 3);
        EXPECT_EQ(p.show.form->CycleCount, 1);
        EXPECT_TRUE(p.show.form->WipeToggle);  // the first column wipe opened from the centre
        const auto texts = p.show.host->CallsOf<calls::Text>();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].Content, "* ZARVO-2 * 05-13-1998 AM10:30 * Spend 30 minutes *");
        const float s = c.width / 800.0f;
        EXPECT_FLOAT_EQ(texts[0].X, 10 * s);
        // Unlike x, the ten pixels below the centre are not scaled: at 1024 by 768 the line is at
        // 12.8 across but 394 down.
        EXPECT_FLOAT_EQ(texts[0].Y, height / 2 + 10);
        EXPECT_FLOAT_EQ(texts[0].Points, c.size);
        EXPECT_EQ(texts[0].Fore, RGB(127, 254, 0));
        // Three seconds later the wipe has swept it away.
        const auto made = p.show.host->Calls();
        EXPECT_LT(Find<calls::Text>(made), Find<calls::BitBlt>(made));
        for (int x = 0; x < c.width; ++x)
            ASSERT_EQ(p.show.host->Screen().At(x, height / 2 + 12), 0u);
    }
}

TEST(Status, MinutesAreTheClocksSinceTheRoundedStart) {
    // Within the day the minutes are round(clock() - StartSeconds) \ 60, with
    // StartSeconds = round(clock()) at start-up; across midnight and for days
    // they still count true.
    struct Case {
        double startSecond;  // 10:00 and this many seconds on 13 May 1998
        double later;
        const char* minutes;
    };
    const Case cases[] = {
        {0.6, 119.84, "Spend 1 minutes"},  // the start rounds up to 10:00:01: 119.44 s
        {0.5, 119.4, "Spend 2 minutes"},   // 10:00:00.5 rounds to even, down: 119.9 s
        {1.5, 119.7, "Spend 1 minutes"},   // 10:00:01.5 rounds to even, up: 119.2 s
        {0.4, 119.6, "Spend 2 minutes"},   // 120.0 s
        {0.0, 119.49, "Spend 1 minutes"},
        {0.6, 26 * 3600.0 + 0.1, "Spend 1560 minutes"},
        {14 * 3600.0 - 0.4, 30 * 60, "Spend 30 minutes"},  // from 23:59:59.6 across midnight
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.startSecond << " + " << c.later);
        Show show;
        // The clock must be set before Form_Load takes the start time, which is why Placed, which
        // loads at once, is not used. The seconds may run far past 59: 14 * 3600 - 0.4 after ten
        // o'clock is 23:59:59.6.
        show.host->SetNow(1998, 5, 13, 10, 0, c.startSecond);
        show.form->Form_Load();
        show.host->Advance(c.later);
        show.form->ShowStatus();
        const auto texts = show.host->CallsOf<calls::Text>();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].Content.find(c.minutes), std::string::npos) << texts[0].Content;
    }
}

// The key is queued for one second into the wait. The show must end there, so no column is wiped
// and the cycle is not counted.
TEST(Status, InputDuringItsThreeSecondsEndsTheShowBeforeTheWipe) {
    Placed p({});
    p.show.host->InputAtTime(HeadlessHost::Input::Key, p.show.host->MonotonicSeconds() + 1);
    EXPECT_TRUE(p.show.Ended([&] { p.show.form->ShowStatus(); }));
    EXPECT_EQ(p.show.host->CallsOf<calls::BitBlt>().size(), 0u);
    EXPECT_EQ(p.show.form->CycleCount, 0);
}

}  // namespace
}  // namespace zarvo::testing
