// How text is drawn: the face the show names, its size in points, bold and
// italic, and its colour.
#pragma once

#include <string>

#include "host/host.h"

namespace zarvo {

struct TextStyle {
    std::string Face;
    float Points = 12;
    bool Bold = false;
    bool Italic = false;
    Colour Fore = 0;
};

}  // namespace zarvo
