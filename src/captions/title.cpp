/*
 * Shows the three title lines for three seconds, then sets CycleCount unless Pause reports
 * quitting. Face, bold and italic are set once for all lines, while the size changes before each.
 */
#include "app/form1.h"

namespace zarvo {

namespace {

constexpr Colour kTitleColour = RGB(255, 200, 0);
// "ＭＳ 明朝": full-width M and S, a space, and the two ideographs.
constexpr const char* kTitleFace = "\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D";

}  // namespace

void Form1::ShowTitle() {
    const float s = ScaleFactor;
    host_.SetFontBold(true);
    host_.SetFontItalic(true);
    host_.SetForeColour(kTitleColour);
    host_.SetFontName(kTitleFace);

    host_.SetFontSize(28 * s);
    // Offsets grow with the font: at scale 2 this line starts 220 left of the centre and 280 above
    // it.
    host_.Text(CentreX - 110 * s, CentreY - 140 * s, "KELVARONDINE");
    host_.SetFontSize(48 * s);
    host_.Text(CentreX - 310 * s, CentreY - 60 * s, "*  ZARVOTRELLA 2  *");
    host_.SetFontSize(18 * s);
    host_.Text(CentreX - 130 * s, CentreY + 100 * s, "Presented by the Zarvo Workshop");

    if (Pause(3)) return;
    CycleCount = 1;
}

}  // namespace zarvo
