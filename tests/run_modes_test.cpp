// The run modes' table: what each mode keeps to, where it goes on each
// kind of desktop, and which role its surfaces get on a Wayland compositor.
#include "host/run_modes.h"

#include <gtest/gtest.h>

#include <set>

namespace zarvo {
namespace {

TEST(RunModes, EveryModeHasOneRow) {
    std::set<RunMode> seen;
    for (std::size_t i = 0; i < kRunModeRows; ++i) {
        EXPECT_TRUE(seen.insert(kRunModes[i].Mode).second) << kRunModes[i].Name;
        EXPECT_EQ(&RowOf(kRunModes[i].Mode), &kRunModes[i]) << kRunModes[i].Name;
    }
    for (RunMode mode : {RunMode::Standalone, RunMode::Daemonized, RunMode::GivenWindow,
                         RunMode::RootWindow, RunMode::OrdinaryWindow}) {
        EXPECT_TRUE(seen.count(mode));
    }
}

// A screen saver's display mode dies of SIGTERM, is ended by nothing else,
// keeps no single copy (one a monitor) and plays its sound once; a show of
// the program's own closes at SIGTERM as at a key.
TEST(RunModes, DisplayModesAndShowsKeepTheirOwnRules) {
    for (std::size_t i = 0; i < kRunModeRows; ++i) {
        const RunModeRow& row = kRunModes[i];
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(row.Rules.ClosedBySignals, row.Signals == SignalMode::Show);
        if (row.Signals == SignalMode::DisplayMode) {
            EXPECT_FALSE(row.InputEnds);
            EXPECT_FALSE(row.Rules.SingleCopy);
            EXPECT_TRUE(row.Rules.SoundOncePerDisplay);
            EXPECT_FALSE(row.HoldsIdleOff);
        }
        // Several shows of one mode at once share one sound.
        if (row.EveryOutput) {
            EXPECT_TRUE(row.Rules.SoundOncePerDisplay);
        }
        // What an idle tool starts never stands between the user and the
        // lock, and goes when a locker takes the keyboard.
        if (row.Detaches) {
            EXPECT_FALSE(row.HoldsIdleOff);
            EXPECT_TRUE(row.EndsWhenKeyboardTaken);
            EXPECT_TRUE(row.InputEnds);
        }
    }
    EXPECT_TRUE(RowOf(RunMode::Standalone).HoldsIdleOff);
    EXPECT_FALSE(RowOf(RunMode::Standalone).EveryOutput);
    EXPECT_TRUE(RowOf(RunMode::Daemonized).Detaches);
    EXPECT_TRUE(RowOf(RunMode::Daemonized).EveryOutput);
    EXPECT_TRUE(RowOf(RunMode::RootWindow).EveryOutput);
}

TEST(RunModes, WaylandWhereNamedAndTheModeHasAPlaceThere) {
    struct Case {
        RunMode mode;
        bool named, x11, wayland;
    };
    const Case cases[] = {
        {RunMode::Standalone, true, false, true},
        {RunMode::Standalone, false, false, false},
        {RunMode::Standalone, true, true, false},
        {RunMode::Daemonized, true, false, true},
        {RunMode::Daemonized, true, true, false},
        {RunMode::RootWindow, true, false, true},
        {RunMode::RootWindow, true, true, false},
        {RunMode::RootWindow, false, false, false},
        // $XSCREENSAVER_WINDOW or -window-id: X's display mode, in X's window.
        {RunMode::GivenWindow, true, false, false},
        {RunMode::OrdinaryWindow, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(RowOf(c.mode).Name);
        EXPECT_EQ(OnWayland(RowOf(c.mode), c.named, c.x11), c.wayland)
            << "named " << c.named << " x11 " << c.x11;
    }
}

TEST(RunModes, TopMostIsTheOverlayWhereLayerShellIsOfferedElseAFullScreenToplevel) {
    EXPECT_EQ(RoleOn(WaylandPlace::TopMost, true), SurfaceRole::Overlay);
    EXPECT_EQ(RoleOn(WaylandPlace::TopMost, false), SurfaceRole::FullScreen);
    EXPECT_EQ(RoleOn(WaylandPlace::Background, true), SurfaceRole::Background);
    EXPECT_EQ(RoleOn(WaylandPlace::Background, false), std::nullopt);
    EXPECT_EQ(RoleOn(WaylandPlace::None, true), std::nullopt);
}

}  // namespace
}  // namespace zarvo
