// A Wayland surface's units to its buffer's pixels: the output's whole scale
// as buffer scale, or the compositor's preferred fraction of one (in 120ths,
// halves rounded away from zero as fractional-scale-v1 has it) at buffer
// scale 1.
#include "host/surface_scale.h"

#include <gtest/gtest.h>

namespace zarvo {
namespace {

TEST(ScaleSurface, WholeScalesMultiplyAPreferredFractionRoundsHalfUpAtBufferScaleOne) {
    struct Case {
        const char* what;
        int configuredWide, configuredHigh, outputWidth, outputHeight, outputScale, preferred;
        int unitsWide, unitsHigh, width, height, bufferScale;
    };
    const Case cases[] = {
        {"scale 1", 800, 600, 800, 600, 1, 0, 800, 600, 800, 600, 1},
        {"scale 2", 800, 600, 1600, 1200, 2, 0, 800, 600, 1600, 1200, 2},
        {"scale 2, the size left to the client: the output's, cut to whole units", 0, 0, 1601, 1201,
         2, 0, 800, 600, 1600, 1200, 2},
        {"1.5 on an output kwin calls scale 2", 800, 600, 1200, 900, 2, 180, 800, 600, 1200, 900,
         1},
        {"1 told as a fraction", 800, 600, 800, 600, 1, 120, 800, 600, 800, 600, 1},
        {"1.25 on a 1921 x 1081 output", 1537, 865, 1921, 1081, 2, 150, 1537, 865, 1921, 1081, 1},
        {"1.5 of odd sizes: halves go up, not to the even neighbour", 799, 3, 1199, 5, 2, 180, 799,
         3, 1199, 5, 1},
        {"1.2: 3.6 up, 1.2 down", 3, 1, 4, 1, 2, 144, 3, 1, 4, 1, 1},
        {"2.25", 1024, 768, 2304, 1728, 3, 270, 1024, 768, 2304, 1728, 1},
        {"1.75, the size left to the client: no more pixels than the output's", 0, 0, 2560, 1440, 2,
         210, 1462, 822, 2559, 1439, 1},
        {"a fraction told with the size left to the client", 0, 0, 1200, 900, 2, 180, 800, 600,
         1200, 900, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScaledSurface s = ScaleSurface(c.configuredWide, c.configuredHigh, c.outputWidth,
                                             c.outputHeight, c.outputScale, c.preferred);
        EXPECT_EQ(s.UnitsWide, c.unitsWide);
        EXPECT_EQ(s.UnitsHigh, c.unitsHigh);
        EXPECT_EQ(s.Width, c.width);
        EXPECT_EQ(s.Height, c.height);
        EXPECT_EQ(s.Scale.BufferScale(), c.bufferScale);
        EXPECT_EQ(s.Scale.Fractional(), c.preferred > 0);
    }
}

TEST(SurfaceScale, APlaceInPixelsIsTheUnitsThoseCameFrom) {
    // The pointer's hint goes in units: the middle of the buffer is the
    // middle of the surface.
    EXPECT_DOUBLE_EQ((SurfaceScale{2, 180}.Units(600)), 400);
    EXPECT_DOUBLE_EQ((SurfaceScale{2, 0}.Units(600)), 300);
    EXPECT_DOUBLE_EQ((SurfaceScale{1, 150}.Units(1921)), 1536.8);
}

}  // namespace
}  // namespace zarvo
