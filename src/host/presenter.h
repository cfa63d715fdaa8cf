// Where the screen raster goes to be seen: an X image the window is sent
// from, an 8-bit window's colormap cells, or a test's shadow copy.
#pragma once

#include "host/damage.h"
#include "host/raster.h"

namespace zarvo {

class Presenter {
public:
    virtual ~Presenter() = default;
    // Puts what changed on the display: the pixels set one by one first, in
    // the order set, then the boxes as the screen now holds them, so that
    // whatever a box covers ends as the screen has it. What cannot go out
    // at once (a compositor still holding every buffer) is the presenter's
    // to keep and send with the next.
    virtual void Put(const Raster& screen, const DamageList& changed) = 0;
    // The patch to lay on the display at (x, y) over what the next Put
    // sends, changes or none: pixels the screen does not hold (the frame rate
    // in a corner), given again whenever changes lie under them. It stays as
    // it is until that Put. One that sends later what it cannot send at once
    // keeps it and lays it over that too; an empty patch: none any more.
    virtual void PutOver(const Raster& patch, int x, int y) = 0;
};

}  // namespace zarvo
