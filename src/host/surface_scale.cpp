#include "host/surface_scale.h"

#include <algorithm>

namespace zarvo {

int SurfaceScale::Pixels(int units) const {
    if (!Fractional()) return units * Whole;
    // floor(units x Fraction / 120 + 1/2): sizes are never negative.
    return static_cast<int>((static_cast<long long>(units) * Fraction + kScaleDenominator / 2) /
                            kScaleDenominator);
}

double SurfaceScale::Units(double pixels) const {
    return Fractional() ? pixels * kScaleDenominator / Fraction : pixels / Whole;
}

ScaledSurface ScaleSurface(int configuredWide, int configuredHigh, int outputWidth,
                           int outputHeight, int outputScale, int preferred) {
    ScaledSurface s;
    s.Scale.Whole = std::max(1, outputScale);
    s.Scale.Fraction = std::max(0, preferred);
    s.UnitsWide = configuredWide;
    s.UnitsHigh = configuredHigh;
    if (s.UnitsWide <= 0 || s.UnitsHigh <= 0) {
        // The output's size in units, cut down to whole ones: a buffer no
        // larger than the output.
        const long long per =
            s.Scale.Fractional() ? s.Scale.Fraction : s.Scale.Whole * kScaleDenominator;
        s.UnitsWide =
            static_cast<int>(outputWidth * static_cast<long long>(kScaleDenominator) / per);
        s.UnitsHigh =
            static_cast<int>(outputHeight * static_cast<long long>(kScaleDenominator) / per);
    }
    s.Width = s.Scale.Pixels(s.UnitsWide);
    s.Height = s.Scale.Pixels(s.UnitsHigh);
    return s;
}

}  // namespace zarvo
