// Which of the desktop's monitors the full-screen show goes on and which get
// a black cover, the same on every desktop, and what a change among them
// while the show runs asks for. A monitor that lies wholly within one
// already taken, or holds it wholly (a clone at the same or another mode, or
// another X screen that SDL lists at the same place), gets no cover: on X a
// cover there would hide the show, and a mirror shows what its original
// does. Monitors that overlap only in part are each covered: most of each
// is its own.
#pragma once

#include <cstdint>
#include <vector>

#include "host/raster.h"

namespace zarvo {

struct Monitor {
    std::uint32_t Id = 0;  // the desktop's own, kept while the monitor lasts
    Rect Area;             // in the desktop's space; empty while not yet known
    int Scale = 1;         // pixels for each unit of that space
    bool Primary = false;  // the desktop names it its primary (X's RandR)
};

struct MonitorPlan {
    int Show = -1;            // index of the show's monitor; -1 for none
    std::vector<int> Covers;  // indices of those covered black, in the order given
};

// The show goes on the primary where the desktop names one, else on the
// one at the origin of the desktop's space, else on the first listed.
MonitorPlan PlanMonitors(const std::vector<Monitor>& monitors);
// The covers with the show on monitors[show].
std::vector<int> CoversBeside(const std::vector<Monitor>& monitors, int show);

// What the show is on while it runs.
struct MonitorsShown {
    std::uint32_t Show = 0;
    Rect Area;  // the show's monitor as the show started on it
    int Scale = 1;
    std::vector<std::uint32_t> Covered;
};

// What the monitors being as they now are asks for. The show stays on its
// monitor while that keeps its size and scale; gone, or of another size or
// scale, the show starts again, on the monitor the plan then gives.
struct MonitorsFollowed {
    bool Restart = false;
    bool NoneLeft = false;               // no monitor to show on at all
    std::vector<std::uint32_t> Cover;    // ids to cover now
    std::vector<std::uint32_t> Uncover;  // ids whose covers go
};
MonitorsFollowed FollowMonitors(const MonitorsShown& shown, const std::vector<Monitor>& monitors);

}  // namespace zarvo
