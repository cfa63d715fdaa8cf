/*
 * Turns each run of single pixels into one X request: its dots within the limit are gathered, the
 * GC's foreground is set to the run's colour, and the points are drawn. The GC is left with the
 * last colour sent.
 */
#include "host/x11/points.h"

namespace zarvo {

void PutPoints(Display* display, GC gc, Window window, const DamageList& changed, const Rect& limit,
               std::vector<XPoint>& points, const std::function<unsigned long(Pixel)>& valueOf) {
    const std::vector<Dot>& dots = changed.Dots();
    for (const DamageList::DotRun& run : changed.Runs()) {
        points.clear();
        for (std::size_t i = run.First; i < run.First + run.Count; ++i) {
            const Dot& d = dots[i];
            if (d.X < limit.Left || d.Y < limit.Top || d.X >= limit.Right || d.Y >= limit.Bottom) {
                continue;
            }
            // Cut to the limit before narrowing, as X points hold 16-bit coordinates.
            points.push_back({static_cast<short>(d.X), static_cast<short>(d.Y)});
        }
        if (points.empty()) continue;
        // Xlib keeps the GC's values: an unchanged colour is not sent again.
        XSetForeground(display, gc, valueOf(run.Colour));
        XDrawPoints(display, window, gc, points.data(), static_cast<int>(points.size()),
                    CoordModeOrigin);
    }
}

}  // namespace zarvo
