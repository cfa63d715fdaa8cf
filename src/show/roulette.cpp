#include <bit>
#include <cmath>
#include <cstdint>

#include "app/form1.h"

namespace zarvo {

namespace {

// The single nearest to 3.14 / 24: 48 steps to a turn with pi taken as 3.14.
constexpr float kStep = std::bit_cast<float>(std::uint32_t{0x3E05F92C});
// One hundred such turns.
constexpr float kEnd = 628.0f;

std::int16_t Draw(Host& host, int span) {
    return static_cast<std::int16_t>(std::floor(static_cast<double>(host.Random()) * span));
}

}  // namespace

bool Form1::DrawFigure(std::int16_t RingSpan, std::int16_t RollSpan, std::int16_t RollMin) {
    const std::int16_t R = Draw(host_, RingSpan);
    const auto r = static_cast<std::int16_t>(Draw(host_, RollSpan) + RollMin);
    const auto k = static_cast<std::int16_t>(R - r);
    CurveRed = Draw(host_, 255);
    CurveGreen = Draw(host_, 255);
    CurveBlue = Draw(host_, 255);
    const Colour colour = RGB(CurveRed, CurveGreen, CurveBlue);

    const double kd = static_cast<float>(k);
    const double rd = static_cast<float>(r);
    // t accumulates in single precision, as the figure's shape depends on it.
    for (float t = 0; t <= kEnd; t += kStep) {
        const double td = t;
        const double u = kd * td / rd;
        const auto x = static_cast<float>(kd * std::cos(td) + rd * std::cos(u));
        const auto y = static_cast<float>(kd * std::sin(td) - rd * std::sin(u));
        if (t == 0) {
            host_.Point(CentreX + x, CentreY + y, colour);
        } else {
            host_.Line(CentreX + x, CentreY + y, colour);
        }
        host_.PumpEvents();
        if (Quitting) return true;
    }
    return false;
}

}  // namespace zarvo
