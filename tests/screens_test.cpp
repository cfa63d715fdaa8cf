// Which monitor the show goes on and which are covered, as every host lays
// them, and what a change among them while the show runs asks for.
#include "host/screens.h"

#include <gtest/gtest.h>

#include <string>

namespace zarvo {
namespace {

// Turns a width and height into the edges that Area holds, so At(2, 800, 0, 640, 480) spans x 800
// to 1440 and y 0 to 480. A monitor placed at x 1440 would touch it without overlapping.
Monitor At(std::uint32_t id, int x, int y, int w, int h, int scale = 1, bool primary = false) {
    return {id, {x, y, x + w, y + h}, scale, primary};
}

TEST(PlanMonitors, TheShowOnThePrimaryElseAtTheOriginElseTheFirstTheRestCoveredButClones) {
    const Monitor left = At(1, 0, 0, 800, 600), right = At(2, 800, 0, 640, 480);
    struct Case {
        const char* what;
        std::vector<Monitor> monitors;
        // Show and Covers are places in the monitors list, not ids: with {right, left} the show is
        // 1 and the cover 0, though their ids are 1 and 2. With no monitor at all the show is -1.
        int show;
        std::vector<int> covers;
    };
    // The clone rows turn on one area lying wholly within the other, whichever is larger. At the
    // same origin both 640x480 and 1024x768 count as clones of 800x600 and get no cover, while a
    // monitor starting at x 700 shares only a strip 100 wide and is covered. A zero-sized area
    // can't take the show even at the origin.
    const Case cases[] = {
        {"none", {}, -1, {}},
        {"one", {left}, 0, {}},
        {"the one at the origin, listed second", {right, left}, 1, {0}},
        {"the primary wherever it is", {left, At(2, 800, 0, 640, 480, 1, true)}, 1, {0}},
        {"the first primary of two",
         {At(1, 0, 0, 800, 600, 1, true), At(2, 800, 0, 800, 600, 1, true)},
         0,
         {1}},
        {"none at the origin: the first",
         {At(1, 100, 0, 800, 600), At(2, 900, 0, 800, 600)},
         0,
         {1}},
        {"negative places", {At(1, -800, 0, 800, 600), left}, 1, {0}},
        {"a clone of the show's", {left, At(2, 0, 0, 800, 600), right}, 0, {2}},
        {"a clone at a smaller mode, within the show's", {left, At(2, 0, 0, 640, 480)}, 0, {}},
        {"a clone at a larger mode, round the show's", {left, At(2, 0, 0, 1024, 768)}, 0, {}},
        {"one over part of the show's", {left, At(2, 700, 0, 640, 480)}, 0, {1}},
        {"a clone of a cover", {left, right, At(3, 800, 0, 640, 480)}, 0, {1}},
        {"another X screen listed at the same place", {left, At(2, 0, 0, 800, 600)}, 0, {}},
        {"touching is not overlapping",
         {left, At(2, 0, 600, 800, 600), At(3, 800, 0, 1, 1)},
         0,
         {1, 2}},
        {"one not yet described is passed over", {At(1, 0, 0, 0, 0), right}, 1, {}},
        {"a scaled one, in the desktop's units", {At(1, 0, 0, 800, 600, 2), right}, 0, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MonitorPlan plan = PlanMonitors(c.monitors);
        EXPECT_EQ(plan.Show, c.show);
        EXPECT_EQ(plan.Covers, c.covers);
    }
}

TEST(FollowMonitors, CoversFollowTheMonitorsAndTheShowStartsAgainWhenItsOwnChangesOrGoes) {
    const Monitor show = At(1, 0, 0, 800, 600), other = At(2, 800, 0, 640, 480);
    // The state most rows start from: the show on id 1 at 800x600 and scale 1, with id 2 covered.
    const MonitorsShown onFirst{1, show.Area, 1, {2}};
    struct Case {
        const char* what;
        MonitorsShown shown;
        std::vector<Monitor> now;
        bool restart;
        // Unlike a plan's list places, these are monitor ids, which still name the same monitor
        // when the list grows or shrinks.
        std::vector<std::uint32_t> cover, uncover;
        bool noneLeft = false;
    };
    // A restart needs a new size or scale, or the show's monitor gone; a move from y 0 to 100
    // isn't enough. The monitor that takes over the show must lose its cover: with 2 and 3 covered
    // and 1 gone, 3 sits at the origin, so 3 is uncovered and 2 stays. Growing the show to
    // 1600x1200 swallows id 2's area, which then counts as a clone and is uncovered too.
    const Case cases[] = {
        {"nothing changed", onFirst, {show, other}, false, {}, {}},
        {"one added", onFirst, {show, other, At(7, 1440, 0, 800, 600)}, false, {7}, {}},
        {"one added, not yet described", onFirst, {show, other, At(7, 0, 0, 0, 0)}, false, {}, {}},
        {"a cover's monitor gone", onFirst, {show}, false, {}, {2}},
        {"a cover's monitor resized", onFirst, {show, At(2, 800, 0, 1024, 768)}, false, {}, {}},
        {"a cover's monitor now a clone of the show's",
         onFirst,
         {show, At(2, 0, 0, 800, 600)},
         false,
         {},
         {2}},
        {"the show's moved, not resized", onFirst, {At(1, 0, 100, 800, 600), other}, false, {}, {}},
        {"the show's resized",
         onFirst,
         {At(1, 0, 0, 1600, 1200), At(2, 1600, 0, 640, 480)},
         true,
         {},
         {}},
        {"the show's resized over the cover's",
         onFirst,
         {At(1, 0, 0, 1600, 1200), other},
         true,
         {},
         {2}},
        {"the show's scaled", onFirst, {At(1, 0, 0, 400, 300, 2), other}, true, {}, {}},
        {"the show's scale alone", onFirst, {At(1, 0, 0, 800, 600, 2), other}, true, {}, {}},
        {"the show's gone: it moves to the cover's", onFirst, {other}, true, {}, {2}},
        {"the show's gone, two remain",
         MonitorsShown{1, show.Area, 1, {2, 3}},
         {other, At(3, 0, 0, 800, 600)},
         true,
         {},
         {3}},
        {"every one gone", onFirst, {}, true, {}, {2}, true},
        {"the show's gone, the one left not yet described",
         onFirst,
         {At(2, 0, 0, 0, 0)},
         true,
         {},
         {2},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MonitorsFollowed followed = FollowMonitors(c.shown, c.now);
        EXPECT_EQ(followed.Restart, c.restart);
        EXPECT_EQ(followed.NoneLeft, c.noneLeft);
        // Compared as whole vectors, so an extra id fails the row as surely as a lacking one.
        EXPECT_EQ(followed.Cover, c.cover);
        EXPECT_EQ(followed.Uncover, c.uncover);
    }
}

}  // namespace
}  // namespace zarvo
