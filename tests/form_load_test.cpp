/*
 * Checks on a headless host what loading, closing and pausing do to the form's fields and which
 * host calls they make, in what order. A test sets up a Show, usually runs Form_Load, and then
 * reads the form or the host's record of calls; where only the closing calls matter, the record is
 * cleared after loading. A key, a click or a close request leads to the same close sequence, which
 * Ended reports as true, whereas a pause that runs its full length returns false. Times are read
 * from the host's virtual clock.
 */
#include <gtest/gtest.h>

#include "tests/show_fixture.h"

namespace zarvo::testing {
namespace {

struct LoadCase {
    int width, height;
    double twips;
    int centreX, centreY;
    float scale;
};

TEST(FormLoad, WorksOutTheScreenFields) {
    const LoadCase cases[] = {
        {800, 600, 15, 400, 300, 1.0f},      {1024, 768, 15, 512, 384, 1.28f},
        {1023, 767, 15, 512, 384, 1.27875f},  // halves go to the even neighbour
        {1021, 769, 15, 510, 384, 1.27625f}, {640, 480, 15, 320, 240, 0.8f},
        {1280, 1024, 12, 640, 512, 1.6f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " at " << c.twips);
        Show show({.Width = c.width, .Height = c.height, .TwipsPerPixel = c.twips});
        show.form->Form_Load();
        const Form1& f = *show.form;
        EXPECT_EQ(f.ScreenW, c.width);
        EXPECT_EQ(f.ScreenH, c.height);
        EXPECT_EQ(f.TwipsPerPixel, c.twips);
        EXPECT_EQ(f.CentreX, c.centreX);
        EXPECT_EQ(f.CentreY, c.centreY);
        EXPECT_FLOAT_EQ(f.ScaleFactor, c.scale);
        EXPECT_EQ(show.host->Picture().Width(), c.width);
        EXPECT_EQ(show.host->Picture().Height(), c.height);
        EXPECT_FALSE(f.PaletteMode);
        EXPECT_EQ(f.CycleCount, 0);
    }
}

// Depths below 8 must leave the mode off as well, so a test for "8 or fewer" in the form would
// fail here at 1 and 4.
TEST(FormLoad, PaletteModeOnlyAtExactlyEightBits) {
    for (int bits : {1, 4, 8, 15, 16, 24, 32}) {
        Show show({.BitsPerPixel = bits});
        show.form->Form_Load();
        EXPECT_EQ(show.form->PaletteMode, bits == 8) << bits;
    }
}

TEST(FormLoad, HidesThePointerRaisesTheWindowAndSeedsInOrder) {
    Show show;
    show.host->SetNow(2026, 12, 20, 14, 5, 30.25);
    show.form->Form_Load();
    const auto calls = show.host->Calls();
    const long hide = Find<calls::ShowCursor>(calls), raise = Find<calls::SetWindowPos>(calls),
               seed = Find<calls::Seed>(calls);
    // Find gives -1 for a call that was never made. With hide at 0 or above and each later index
    // strictly greater, all three are present, which makes the indexing below valid.
    ASSERT_GE(hide, 0);
    ASSERT_LT(hide, raise);
    ASSERT_LT(raise, seed);
    EXPECT_EQ(std::get<calls::ShowCursor>(calls[hide]).Show, 0);
    EXPECT_TRUE(std::get<calls::SetWindowPos>(calls[raise]) ==
                (calls::SetWindowPos{Surface::Window, HWND_TOPMOST, 0, 0, 0, 0,
                                     SWP_NOMOVE | SWP_NOSIZE}));
    // The seed keeps the fraction of the second, 50400 + 300 + 30.25 = 50730.25, while
    // StartSeconds holds the whole 50730.
    EXPECT_FLOAT_EQ(std::get<calls::Seed>(calls[seed]).Value, 14 * 3600 + 5 * 60 + 30.25f);
    EXPECT_EQ(show.form->StartSeconds, 14 * 3600 + 5 * 60 + 30);
    EXPECT_EQ(show.form->StartDay, 20);
    EXPECT_FALSE(show.host->CursorShown());
}

TEST(FormLoad, ASecondCopyEndsAtOnceShowingNothing) {
    Show show;
    show.host->SetPreviousInstance(true);
    EXPECT_EQ(show.Run(), ShowEnd::Closed);
    EXPECT_TRUE(show.host->Terminated());
    // The whole list is compared, so even hiding the pointer or seeding before the check for a
    // previous copy would fail.
    EXPECT_EQ(Names(show.host->Calls()), NamesOf<calls::Terminate>());
}

TEST(Close, PutsThePointerBackShowsItAndEnds) {
    struct Case {
        int musicOn;
        int width, height;
        int x, y;  // the pointer put back at the centre
    };
    const Case cases[] = {
        {0, 800, 600, 400, 300},
        {1, 800, 600, 400, 300},
        {0, 1023, 767, 512, 384},  // halves go to the even neighbour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " music " << c.musicOn);
        Show show({.Width = c.width, .Height = c.height});
        show.form->Form_Load();
        // Set by hand after loading, so that closing alone decides whether a stop request goes out
        // between showing the pointer and terminating.
        show.form->MusicOn = static_cast<std::int16_t>(c.musicOn);
        show.host->ClearCalls();
        EXPECT_TRUE(show.Ended([&] { show.form->Form_KeyDown(65, 0); }));
        EXPECT_TRUE(show.form->Quitting);
        const auto made = show.host->Calls();
        if (c.musicOn) {
            ASSERT_EQ(Names(made), (NamesOf<calls::SetCursorPos, calls::ShowCursor,
                                            calls::sndPlaySoundA, calls::Terminate>()));
            // A stop: no file, no default sound in its place.
            EXPECT_TRUE(std::get<calls::sndPlaySoundA>(made[2]) ==
                        (calls::sndPlaySoundA{"", SND_FILENAME | SND_NODEFAULT}));
        } else {
            ASSERT_EQ(Names(made),
                      (NamesOf<calls::SetCursorPos, calls::ShowCursor, calls::Terminate>()));
        }
        EXPECT_TRUE(std::get<calls::SetCursorPos>(made[0]) == (calls::SetCursorPos{c.x, c.y}));
        EXPECT_EQ(std::get<calls::ShowCursor>(made[1]).Show, 1);
    }
}

TEST(Close, AStopRequestThatFailsStillEndsTheShow) {
    Show show;
    show.form->Form_Load();
    show.form->MusicOn = 1;
    // The failure of the sound call must not escape in place of the show's ending, nor keep the
    // pointer hidden.
    show.host->SetSoundBehaviour(HeadlessHost::SoundBehaviour::Throw);
    EXPECT_TRUE(show.Ended([&] { show.form->Form_Click(); }));
    EXPECT_TRUE(show.host->Terminated());
    EXPECT_TRUE(show.host->CursorShown());
}

TEST(Pause, WaitsItsTimeAsleepAndEndsWhenInputComes) {
    Show show;
    show.form->Form_Load();
    const double start = show.host->MonotonicSeconds();
    const long long before = show.host->Pumps();
    EXPECT_FALSE(show.form->Pause(1));
    EXPECT_NEAR(show.host->MonotonicSeconds() - start, 1, 0.002);
    // Asleep, not spinning: a pump or two for the whole second.
    EXPECT_LE(show.host->Pumps() - before, 3);
    EXPECT_FALSE(show.form->Pause(0));

    // A click 1.25 s into a pause of 3 ends it then.
    const double clicked = show.host->MonotonicSeconds() + 1.25;
    // The input time is a moment on the host's monotonic clock, not a delay, hence the sum above.
    show.host->InputAtTime(HeadlessHost::Input::Click, clicked);
    EXPECT_TRUE(show.Ended([&] { show.form->Pause(3); }));
    EXPECT_NEAR(show.host->MonotonicSeconds(), clicked, 0.002);
    // And one counted in pumps, in a loop that pumps without waiting.
    Show counted;
    counted.form->Form_Load();
    counted.host->InputAfterPumps(HeadlessHost::Input::Click, 5);
    const long long from = counted.host->Pumps();
    EXPECT_TRUE(counted.Ended([&] {
        // Only the ending raised from within a pump leaves this loop; the pump that delivers the
        // click is counted, so the total is exactly 5.
        for (;;) counted.host->PumpEvents();
    }));
    EXPECT_EQ(counted.host->Pumps() - from, 5);
}

TEST(Pause, ACloseRequestFromOutsideRunsTheCloseSequence) {
    Show show;
    show.form->Form_Load();
    show.host->ClearCalls();
    // Due half a second into a pause of 3, so the request has to be noticed during the wait and
    // not after it.
    show.host->InputAtTime(HeadlessHost::Input::Close, show.host->MonotonicSeconds() + 0.5);
    EXPECT_TRUE(show.Ended([&] { show.form->Pause(3); }));
    EXPECT_EQ(Names(show.host->Calls()),
              (NamesOf<calls::SetCursorPos, calls::ShowCursor, calls::Terminate>()));
}

TEST(Pause, SpansMidnightAndStillLastsItsTime) {
    struct Case {
        double startSecond;  // within 23:59
        float seconds;
    };
    // Each case crosses midnight: 59.5 + 1 ends at 0.5 s into the new day, 58 + 3 at 1 s, and
    // 59.999 + 1 at 0.999 s. Seconds counted since midnight drop from nearly 86400 to 0 on the
    // way, so a plain difference of them would go negative and the wait would not end on time.
    for (const Case c : {Case{59.5, 1}, Case{58.0, 3}, Case{59.999, 1}}) {
        SCOPED_TRACE(::testing::Message() << "23:59:" << c.startSecond << " for " << c.seconds);
        Show show;
        show.host->SetNow(1998, 12, 31, 23, 59, c.startSecond);
        const double start = show.host->MonotonicSeconds();
        EXPECT_FALSE(show.form->Pause(c.seconds));
        const double waited = show.host->MonotonicSeconds() - start;
        EXPECT_GE(waited, c.seconds - 0.01);
        EXPECT_LT(waited, c.seconds + 0.02);
        // The start is New Year's Eve, so the year shows that the date really turned over during
        // the pause.
        EXPECT_EQ(show.host->Now().Year, 1999);
    }
}

}  // namespace
}  // namespace zarvo::testing
