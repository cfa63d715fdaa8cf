/*
 * Paints the blue gradient backdrops as 201 filled bands. The first is painted on the window and
 * then copied to Pic1; later ones are painted in Pic1 and brought to the window by RevealBackdrop,
 * which chooses its direction from HorizontalBands. In PaletteMode both paint methods return
 * before changing anything.
 */
#include "app/form1.h"
#include "backdrop/band_colour.h"

namespace zarvo {

// Band 150 gets blue 50, the same as band 50.
Colour BandColour(int i) { return RGB(0, 0, i <= 100 ? i : 200 - i); }

void Form1::PaintBands(Surface surface, bool horizontal) {
    const int thickness = horizontal ? ScreenH / 200 : ScreenW / 200;
    for (int i = 0; i <= 200; ++i) {
        const Brush brush = host_.CreateSolidBrush(BandColour(i));
        if (horizontal) {
            BandRect = {0, thickness * i, ScreenW, thickness * (i + 1)};
        } else {
            BandRect = {thickness * i, 0, thickness * (i + 1), ScreenH};
        }
        LastResult = host_.FillRect(surface, BandRect, brush);
        // Each band makes its own brush, so it is released before the next one is made.
        LastResult = host_.DeleteObject(brush);
    }
}

void Form1::PaintInitialBackdrop() {
    if (PaletteMode) return;
    // The field starts false, so this makes it true, matching the horizontal bands painted below;
    // the next backdrop is then vertical.
    HorizontalBands = !HorizontalBands;
    host_.SetKeptImage(Surface::Window, true);
    PaintBands(Surface::Window, true);
    host_.Refresh(Surface::Window);
    host_.SetKeptImage(Surface::Window, false);
    LastResult =
        host_.BitBlt(Surface::Pic1, 0, 0, ScreenW, ScreenH, Surface::Window, 0, 0, SRCCOPY);
}

void Form1::PaintNextBackdrop() {
    if (PaletteMode) return;
    HorizontalBands = !HorizontalBands;
    PaintBands(Surface::Pic1, HorizontalBands);
    host_.Refresh(Surface::Pic1);
    RevealBackdrop();
}

}  // namespace zarvo
