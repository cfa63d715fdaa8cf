#include <gtest/gtest.h>

#include "tests/show_fixture.h"

namespace zarvo::testing {
namespace {

// Sets of a small show, quick to run: 20 ms a pump makes a figure 96 s long.
std::vector<SetStart> RunSets(int sets, HeadlessOptions options = {.Width = 320, .Height = 240}) {
    options.PumpStep = 0.02;
    Show show(options);
    show.host->SetRecording(false);
    SetWatcher watcher(show);
    show.host->InputAtTime(HeadlessHost::Input::Key,
                           kTitleSeconds + sets * SetSeconds(options.PumpStep) + 1);
    EXPECT_EQ(show.Run(), ShowEnd::Closed);
    EXPECT_TRUE(show.host->Terminated());
    auto result = watcher.Sets();
    EXPECT_GE(result.size(), std::size_t(sets));
    result.resize(std::min<std::size_t>(result.size(), sets));
    return result;
}

TEST(ShowCycle, ANewBackdropAndStatusLineComeBeforeEveryThirdSetFromTheFourth) {
    const auto sets = RunSets(10);
    for (std::size_t i = 0; i < sets.size(); ++i) {
        const int set = int(i) + 1;
        SCOPED_TRACE(::testing::Message() << "set " << set);
        EXPECT_EQ(sets[i].NewBackdrop, NewBackdropBefore(set));
        EXPECT_EQ(sets[i].Status, NewBackdropBefore(set));
        EXPECT_TRUE(sets[i].RevealColumns || sets[i].RevealRows);
        EXPECT_EQ(sets[i].Figures, kFiguresPerSet);
    }
}

TEST(ShowCycle, BackdropsTurnBetweenHorizontalAndVerticalBands) {
    // Columns cross horizontal bands and rows vertical ones; the status line's
    // own wipe is always by columns. The first backdrop's bands are horizontal.
    const auto sets = RunSets(10);
    bool rows = false;
    for (std::size_t i = 0; i < sets.size(); ++i) {
        const int set = int(i) + 1;
        SCOPED_TRACE(::testing::Message() << "set " << set);
        if (NewBackdropBefore(set)) rows = !rows;
        EXPECT_EQ(sets[i].RevealRows, rows);
        EXPECT_EQ(sets[i].RevealColumns, !rows || sets[i].Status);
    }
}

TEST(ShowCycle, TheScreenRestsFourSecondsAfterTheSixthFigure) {
    const auto sets = RunSets(3);
    for (std::size_t i = 1; i < sets.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "set " << i + 1);
        // One second, then three, each ending at the first pump past its time.
        const double rest = sets[i].WipeAt - sets[i].LastLineBefore;
        EXPECT_GE(rest, 4.0);
        EXPECT_LT(rest, 4.1);
    }
}

TEST(ShowCycle, InputDuringTheTitleCardEndsTheShowBeforeTheSetCounterIsSet) {
    Show show;
    show.host->InputAtTime(HeadlessHost::Input::Click, 1.5);
    EXPECT_EQ(show.Run(), ShowEnd::Closed);
    EXPECT_TRUE(show.host->Terminated());
    EXPECT_EQ(show.form->CycleCount, 0);
    EXPECT_EQ(Find<calls::Point>(show.host->Calls()), -1);
    EXPECT_NEAR(show.host->MonotonicSeconds(), 1.5, 0.002);
}

TEST(ShowCycle, OnAnEightBitDisplayTheStatusLineStillComesEveryThirdSet) {
    const auto sets = RunSets(7, {.Width = 320, .Height = 240, .BitsPerPixel = 8});
    for (std::size_t i = 0; i < sets.size(); ++i) {
        const int set = int(i) + 1;
        SCOPED_TRACE(::testing::Message() << "set " << set);
        EXPECT_FALSE(sets[i].NewBackdrop);
        EXPECT_EQ(sets[i].Status, NewBackdropBefore(set));
        // No backdrop ever turns, so every reveal closes from top and bottom;
        // before a status line only its own column wipe runs.
        EXPECT_EQ(sets[i].RevealRows, !sets[i].Status);
        EXPECT_EQ(sets[i].RevealColumns, sets[i].Status);
    }
}

TEST(ShowCycle, TwoShowsSideBySideShareNothing) {
    // Same seed on both hosts: any state kept outside Form1 would set them apart.
    Show a({.Width = 200, .Height = 150}), b({.Width = 200, .Height = 150});
    a.form->Form_Load();
    b.form->Form_Load();
    for (int i = 0; i < 3; ++i) {
        a.form->DrawFigure(75, 30, 15);
        b.form->DrawFigure(75, 30, 15);
    }
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(a.host->Screen().At(x, y), b.host->Screen().At(x, y)) << x << "," << y;
    EXPECT_EQ(a.form->CurveRed, b.form->CurveRed);
}

}  // namespace
}  // namespace zarvo::testing
