// The size and place of an ordinary window, as X writes them
// ([=][WIDTHxHEIGHT][{+-}X{+-}Y]); what is not given keeps its default.
#pragma once

namespace zarvo {

struct Geometry {
    int Width = 800, Height = 600;
    bool Placed = false;  // X and Y given; a negative one counts from the right or bottom
    int X = 0, Y = 0;
    bool FromRight = false, FromBottom = false;
};

}  // namespace zarvo
