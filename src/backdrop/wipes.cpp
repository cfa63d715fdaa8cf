#include "app/form1.h"

namespace zarvo {

void Form1::CopyColumn(int x) {
    LastResult = host_.BitBlt(Surface::Window, x, 0, 1, ScreenH, Surface::Pic1, x, 0, SRCCOPY);
}

void Form1::CopyRow(int y) {
    LastResult = host_.BitBlt(Surface::Window, 0, y, ScreenW, 1, Surface::Pic1, 0, y, SRCCOPY);
}

void Form1::ColumnsFromCentre() {
    for (int i = 0; i <= CentreX; ++i) {
        CopyColumn(CentreX - i);
        CopyColumn(CentreX + i);
    }
}

void Form1::RevealBackdrop() {
    if (HorizontalBands) {
        // Columns across horizontal bands, from the centre line outwards.
        ColumnsFromCentre();
    } else {
        // Rows across vertical bands, from the top and bottom edges inwards.
        for (int i = 0; i <= CentreY; ++i) {
            CopyRow(i);
            CopyRow(ScreenH - i);
        }
    }
}

void Form1::WipeColumns() {
    WipeToggle = !WipeToggle;
    if (WipeToggle) {
        ColumnsFromCentre();
    } else {
        for (int i = 0; i <= CentreX; ++i) {
            CopyColumn(i);
            CopyColumn(ScreenW - i);
        }
    }
}

}  // namespace zarvo
