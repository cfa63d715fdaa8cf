// The show's one window: every piece of state as a field, every step as a
// method. The methods live with their subsystem (show/, backdrop/,
// captions/, music/); this folder holds start-up, exit and Pause.
#pragma once

#include <cstdint>
#include <string>

#include "host/host.h"

namespace zarvo {

class Form1 final : public FormEvents {
public:
    explicit Form1(Host& host);
    ~Form1();
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;

    // Lifecycle.
    void Form_Load();
    void Form_Activate();
    void Form_Click() override;
    void Form_KeyDown(int KeyCode, int Shift) override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    bool Pause(float n);

    // Animation.
    bool DrawFigure(std::int16_t RingSpan, std::int16_t RollSpan, std::int16_t RollMin);

    // Backdrops.
    void PaintInitialBackdrop();
    void PaintNextBackdrop();
    void RevealBackdrop();
    void WipeColumns();

    // Captions.
    void ShowTitle();
    void ShowStatus();

    // Music.
    void StartMusic();

    // Fields, in their order and widths; all start at 0 or false.
    LongRect BandRect;
    float ScaleFactor = 0;
    float PauseStart = 0;
    std::int16_t ScreenW = 0, ScreenH = 0;
    std::int16_t TwipsPerPixel = 0;
    std::int16_t CentreX = 0, CentreY = 0;
    std::int16_t CurveRed = 0, CurveGreen = 0, CurveBlue = 0;
    std::int16_t CycleCount = 0;
    std::int16_t MusicOn = 0;
    std::int16_t StartDay = 0;
    bool WipeToggle = false;
    bool Quitting = false;
    bool PaletteMode = false;
    bool HorizontalBands = false;
    std::int32_t StartSeconds = 0;
    std::int32_t LastResult = 0;

    // The monotonic clock's reading when clock() stood at StartSeconds: minutes
    // watched are counted from it, so that a run within the day gives exactly
    // clock() - StartSeconds, and one across midnight, a month end or several
    // days still counts true.
    double WatchStart = 0;

private:
    void PaintBands(Surface surface, bool horizontal);
    void CopyColumn(int x);
    void CopyRow(int y);
    void ColumnsFromCentre();

    Host& host_;
    bool showRunning_ = false;
};

// The nearest integer, a value exactly halfway going to the even neighbour.
std::int32_t RoundHalfEven(double v);

// Starts the show on a host and runs it until it ends; why it ended.
ShowEnd RunShow(Host& host);
// The same with a form made beforehand, so that its fields can be read afterwards.
ShowEnd RunShow(Host& host, Form1& form);

}  // namespace zarvo
