/*
 * Chooses which monitor carries the show and which others get a cover, then works out what to
 * change when the monitor list does. PlanMonitors makes the first choice, CoversBeside picks the
 * covers for it, and FollowMonitors compares a new list with what is already up. Plans hold
 * indexes into the list they were given, while changes are given as monitor ids, because indexes
 * may shift between lists.
 */
#include "host/screens.h"

#include <algorithm>

namespace zarvo {

namespace {

bool Known(const Monitor& monitor) { return !monitor.Area.Empty(); }

// One lies wholly within the other: the same picture at another mode, or
// another X screen listed at the same place. Monitors that only overlap
// in part each show more of their own.
bool IsClone(const Rect& a, const Rect& b) {
    const Rect both = Intersect(a, b);
    // 1280x720 inside 1920x1080 at the same corner is a clone; two monitors side by side share no
    // area and are not.
    return !both.Empty() && (both == a || both == b);
}

template <typename T>
bool Holds(const std::vector<T>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

MonitorPlan PlanMonitors(const std::vector<Monitor>& monitors) {
    MonitorPlan plan;
    int atOrigin = -1, first = -1;
    for (int i = 0; i < static_cast<int>(monitors.size()); ++i) {
        const Monitor& m = monitors[i];
        if (!Known(m)) continue;
        // A primary monitor ends the search, even if one at the origin was seen earlier.
        if (m.Primary) {
            plan.Show = i;
            break;
        }
        if (atOrigin < 0 && m.Area.Left == 0 && m.Area.Top == 0) atOrigin = i;
        if (first < 0) first = i;
    }
    if (plan.Show < 0) plan.Show = atOrigin >= 0 ? atOrigin : first;
    if (plan.Show >= 0) plan.Covers = CoversBeside(monitors, plan.Show);
    return plan;
}

// show must be a valid index, as its area is read before the loop.
std::vector<int> CoversBeside(const std::vector<Monitor>& monitors, int show) {
    std::vector<int> covers;
    std::vector<Rect> taken{monitors[show].Area};
    for (int i = 0; i < static_cast<int>(monitors.size()); ++i) {
        const Rect& area = monitors[i].Area;
        if (i == show || area.Empty()) continue;
        if (std::any_of(taken.begin(), taken.end(),
                        [&](const Rect& r) { return IsClone(area, r); })) {
            continue;
        }
        covers.push_back(i);
        // Later monitors are compared with covers too, so two clones of each other get a single
        // cover.
        taken.push_back(area);
    }
    return covers;
}

MonitorsFollowed FollowMonitors(const MonitorsShown& shown, const std::vector<Monitor>& monitors) {
    MonitorsFollowed followed;
    const auto own = std::find_if(monitors.begin(), monitors.end(),
                                  [&](const Monitor& m) { return m.Id == shown.Show && Known(m); });
    std::vector<int> covers;
    // Only size and scale are compared, so a monitor that merely moved keeps its show running.
    if (own != monitors.end() && own->Area.Width() == shown.Area.Width() &&
        own->Area.Height() == shown.Area.Height() && own->Scale == shown.Scale) {
        covers = CoversBeside(monitors, static_cast<int>(own - monitors.begin()));
    } else {
        followed.Restart = true;
        const MonitorPlan plan = PlanMonitors(monitors);
        followed.NoneLeft = plan.Show < 0;
        covers = plan.Covers;
    }
    std::vector<std::uint32_t> wanted;
    for (int i : covers) wanted.push_back(monitors[i].Id);
    // With 2 and 3 covered and 3 and 4 wanted, 4 is covered, 2 is uncovered and 3 is left alone.
    for (std::uint32_t id : wanted) {
        if (!Holds(shown.Covered, id)) followed.Cover.push_back(id);
    }
    for (std::uint32_t id : shown.Covered) {
        if (!Holds(wanted, id)) followed.Uncover.push_back(id);
    }
    return followed;
}

}  // namespace zarvo
