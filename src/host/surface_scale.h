// How a Wayland surface's size in its own units becomes its buffer's pixels.
// Where the compositor tells the surface a scale of its own in 120ths
// (fractional-scale-v1's preferred scale), the buffer is that scale's
// pixels, floor(units x scale / 120 + 1/2) (halves away from zero, as the
// protocol has it, where round() would take them to the even neighbour),
// drawn at buffer scale 1 and shown at the surface's size through a
// viewport; else it is the output's whole scale (wl_output's)
// times the units, drawn at that buffer scale. Either way the show has
// the output's own pixels to draw on wherever the compositor tells it them.
#pragma once

namespace zarvo {

// fractional-scale-v1's denominator.
constexpr int kScaleDenominator = 120;

struct SurfaceScale {
    int Whole = 1;     // the buffer scale where no fraction is used
    int Fraction = 0;  // in 120ths where one is used; 0 for none
    bool Fractional() const { return Fraction > 0; }
    int BufferScale() const { return Fractional() ? 1 : Whole; }
    // The buffer's pixels for so many of the surface's units.
    int Pixels(int units) const;
    // The surface's units for a place in the buffer's pixels.
    double Units(double pixels) const;
    bool operator==(const SurfaceScale&) const = default;
};

// The show's surface: its size in its units, and its buffer's in pixels.
struct ScaledSurface {
    int UnitsWide = 0, UnitsHigh = 0;
    int Width = 0, Height = 0;
    SurfaceScale Scale;
};

// The surface as the compositor configured it (0 where it left the size to
// the client: then the output's own size in units), on an output of so many
// pixels at a whole scale, with the compositor's preferred scale in 120ths
// (0 where it has told none, or offers no fractions and viewports).
ScaledSurface ScaleSurface(int configuredWide, int configuredHigh, int outputWidth,
                           int outputHeight, int outputScale, int preferred);

}  // namespace zarvo
