// Pixels set one by one, sent to a window as X points in their colours: a
// slanting line's changes cost the server a pixel each, where any box around
// them would have it copy the rows they cross.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <vector>

#include "host/damage.h"

namespace zarvo {

// Sends the runs of changed in order, each in the window's value for its
// colour, leaving out what lies beyond limit; points is room to build them in.
void PutPoints(Display* display, GC gc, Window window, const DamageList& changed, const Rect& limit,
               std::vector<XPoint>& points, const std::function<unsigned long(Pixel)>& valueOf);

}  // namespace zarvo
