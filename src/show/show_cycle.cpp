/*
 * Runs the whole show inside one activation: backdrop and title once, then round after round of
 * six figures until a step reports quitting.
 */
#include "app/form1.h"

namespace zarvo {

void Form1::Form_Activate() {
    // One show per window: a second activation while it runs changes nothing.
    if (showRunning_) return;
    showRunning_ = true;

    PaintInitialBackdrop();
    ShowTitle();

    const auto RingSpan = static_cast<std::int16_t>(RoundHalfEven(ScreenH / 2.0));
    const auto RollSpan = static_cast<std::int16_t>(RoundHalfEven(ScreenH / 5.0));
    // DrawFigure adds this to each draw of r, its divisor. At 768 high the three values are 384,
    // 154 and 77.
    const auto RollMin = static_cast<std::int16_t>(RoundHalfEven(ScreenH / 10.0));

    for (;;) {
        if (CycleCount < 4) {
            RevealBackdrop();
        } else {
            PaintNextBackdrop();
            ShowStatus();
        }
        for (int figure = 0; figure < 6; ++figure) {
            if (DrawFigure(RingSpan, RollSpan, RollMin)) return;
            if (Pause(1)) return;
        }
        if (Pause(3)) return;
        ++CycleCount;
        if (Quitting) return;
    }
}

}  // namespace zarvo
