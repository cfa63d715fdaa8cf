#pragma once

#include "host/host.h"

namespace zarvo {

// Band i of 0..200: black to blue 100 at the middle band and back to black.
Colour BandColour(int i);

}  // namespace zarvo
