/*
 * Starts the show, ends it and supplies its interruptible wait. RunShow loads the form, shows it
 * and stays in Form_Activate until that returns or ShowTerminated is thrown. Form_Load has to run
 * first, because it sets the sizes, scale and start times that the drawing and caption methods
 * read. The input handlers set Quitting, which Pause checks after pumping events and reports to
 * its caller as true.
 */
#include "app/form1.h"

#include <cmath>

namespace zarvo {

// Relies on the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
std::int32_t RoundHalfEven(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }

// The destructor calls the host again to detach, so the host must outlive the form.
Form1::Form1(Host& host) : host_(host) { host_.Attach(this); }

Form1::~Form1() { host_.Detach(this); }

void Form1::Form_Load() {
    if (host_.PreviousInstance()) host_.Terminate();
    if (host_.GetDeviceCaps(Surface::Window, BITSPIXEL) == 8) PaletteMode = true;

    ScreenW =
        static_cast<std::int16_t>(RoundHalfEven(host_.ScreenWidthTwips() / host_.TwipsPerPixelX()));
    ScreenH = static_cast<std::int16_t>(
        RoundHalfEven(host_.ScreenHeightTwips() / host_.TwipsPerPixelY()));
    TwipsPerPixel = static_cast<std::int16_t>(RoundHalfEven(host_.TwipsPerPixelX()));
    CentreX = static_cast<std::int16_t>(RoundHalfEven(ScreenW / 2.0));
    CentreY = static_cast<std::int16_t>(RoundHalfEven(ScreenH / 2.0));
    // Captions are laid out for a width of 800; at 1600 the factor is 2.
    ScaleFactor = static_cast<float>(ScreenW) / 800.0f;

    host_.MaximiseWindow();
    host_.PlacePicture(0, 0, ScreenW, ScreenH);

    LastResult = host_.ShowCursor(0);
    LastResult =
        host_.SetWindowPos(Surface::Window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE + SWP_NOSIZE);

    host_.Seed(host_.Clock());
    const float started = host_.Clock();
    const double watchStarted = host_.MonotonicSeconds();
    StartSeconds = RoundHalfEven(started);
    StartDay = static_cast<std::int16_t>(host_.Now().Day);
    // Rounding moved the start by up to half a second either way.
    WatchStart = watchStarted - (static_cast<double>(started) - StartSeconds);

    StartMusic();
}

void Form1::Form_Click() {
    Quitting = true;
    host_.Close();
}

void Form1::Form_KeyDown(int KeyCode, int Shift) {
    (void)KeyCode;
    (void)Shift;
    Quitting = true;
    host_.Close();
}

void Form1::Form_QueryUnload(int& Cancel, int UnloadMode) {
    (void)Cancel;
    (void)UnloadMode;
    LastResult = host_.SetCursorPos(CentreX, CentreY);
    LastResult = host_.ShowCursor(1);
    if (MusicOn == 1) {
        // A sound device that fails now must not keep the process alive.
        try {
            LastResult = host_.sndPlaySoundA("", SND_NODEFAULT + SND_FILENAME);
        } catch (...) {
        }
    }
    host_.Terminate();
}

// Returns false once n seconds have passed and true when the show is quitting. With n at 0 or
// below it returns at once, without pumping events or looking at Quitting.
bool Form1::Pause(float n) {
    PauseStart = host_.Clock();
    for (;;) {
        // A wait begun at 86399 and read at 1 gives -86398, which the day's length below turns
        // into 2.
        float waited = host_.Clock() - PauseStart;
        // The clock starts again from 0 at midnight.
        if (waited < 0) waited += 86400.0f;
        if (waited >= n) return false;
        host_.PumpEvents(n - waited);
        if (Quitting) return true;
    }
}

ShowEnd RunShow(Host& host) {
    Form1 form(host);
    return RunShow(host, form);
}

ShowEnd RunShow(Host& host, Form1& form) {
    try {
        form.Form_Load();
        host.ShowForm();
        form.Form_Activate();
        // The loop only gives up once Quitting is set; close the window then.
        host.Close();
    } catch (const ShowTerminated& end) {
        return end.Reason;
    }
    return ShowEnd::Closed;
}

}  // namespace zarvo
