// A display mode's refresh as the seconds per frame the show is paced by.
#pragma once

namespace zarvo {

// Seconds per refresh of a mode from its pixel clock (Hz) and totals, at the
// whole refresh rate the mode rounds to (as displays list their rates), or
// 0 where the mode says nothing usable: no clock, or outside 20 to 1000 Hz.
double FrameOfMode(unsigned long dotClock, unsigned hTotal, unsigned vTotal, bool interlaced,
                   bool doubleScan);

}  // namespace zarvo
