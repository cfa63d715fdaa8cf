// The operations the show takes from its host. No windowing library is named
// here: the SDL realisation and the headless one both stand behind this.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What a host's start may throw, which the Wayland realisation reaches through here.
#include "host/start_errors.h"

namespace zarvo {

// red + 256 * green + 65536 * blue, the way the show hands colours over.
using Colour = std::int32_t;

constexpr Colour RGB(int red, int green, int blue) { return red + 256 * green + 65536 * blue; }

// The two surfaces the show draws on: the window itself and the hidden picture
// that holds the current backdrop.
enum class Surface { Window, Pic1 };

using Brush = std::int32_t;

// A rectangle of four longs: Left <= x < Right, Top <= y < Bottom.
struct LongRect {
    std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

constexpr std::int32_t SRCCOPY = 0x00CC0020;
constexpr int BITSPIXEL = 12;
constexpr std::int32_t HWND_TOPMOST = -1;
constexpr unsigned SWP_NOSIZE = 0x0001;
constexpr unsigned SWP_NOMOVE = 0x0002;
constexpr unsigned SND_ASYNC = 0x0001;
constexpr unsigned SND_NODEFAULT = 0x0002;
constexpr unsigned SND_LOOP = 0x0008;
constexpr unsigned SND_FILENAME = 0x00020000;

struct LocalTime {
    int Year = 1970, Month = 1, Day = 1;   // Month 1-12, Day 1-31
    int Hour = 0, Minute = 0, Second = 0;  // Hour 0-23
    double Fraction = 0;                   // of the second, [0, 1)

    std::string DateText() const;  // MM-DD-YYYY
    double SecondsSinceMidnight() const {
        return Hour * 3600.0 + Minute * 60.0 + Second + Fraction;
    }
};

// The sound asked for when the program started: looked for where sound files are kept,
// one file named outright, or none at all.
struct SoundChoice {
    enum Kind { Search, Named, Silent } How = Search;
    std::string File;                 // Named: the one file to play
    std::vector<std::string> Places;  // Search: the files tried after the program's own folder's
};

// Why the window is asked to close; passed on to Form_QueryUnload.
enum UnloadMode { FormControlMenu = 0, FormCode = 1, AppWindows = 2 };

// The handlers the host raises while it pumps events.
class FormEvents {
public:
    virtual void Form_Click() = 0;
    virtual void Form_KeyDown(int KeyCode, int Shift) = 0;
    virtual void Form_QueryUnload(int& Cancel, int UnloadMode) = 0;

protected:
    ~FormEvents() = default;
};

// Why a show ended: the window closed (input, a close request, the process
// asked to end), or its window or the screen changed size and the show is to
// start again at the new size.
enum class ShowEnd { Closed, Resized };

// Thrown by Terminate(), and by a host's pump when the show must end for its
// own reasons: unwinds the show out of whatever loop it is in, back to the
// code that started it.
struct ShowTerminated {
    ShowEnd Reason = ShowEnd::Closed;
};

// How long a start waits for a display server's answer, on X as on Wayland.
inline constexpr int DisplayAnswerSeconds = 5;

class Host {
public:
    virtual ~Host() = default;

    // Whoever handles click, key and close requests, from the start of a
    // show to its end.
    virtual void Attach(FormEvents* events) = 0;
    virtual void Detach(FormEvents* events) = 0;

    // Screen metrics and the window.
    virtual double ScreenWidthTwips() = 0;
    virtual double ScreenHeightTwips() = 0;
    virtual double TwipsPerPixelX() = 0;
    virtual double TwipsPerPixelY() = 0;
    virtual void MaximiseWindow() = 0;  // pixel coordinates, black, whole screen
    virtual void PlacePicture(int x, int y, int width, int height) = 0;
    virtual void ShowForm() = 0;  // the window appears once loading is done
    virtual void Close() = 0;     // ask the window to close: raises Form_QueryUnload

    // Drawing on the window: pen, points, lines and text.
    virtual void Point(float x, float y, Colour colour) = 0;
    virtual void Line(float x, float y, Colour colour) = 0;
    virtual void SetFontName(std::string_view face) = 0;
    virtual void SetFontSize(float points) = 0;
    virtual void SetFontBold(bool on) = 0;
    virtual void SetFontItalic(bool on) = 0;
    virtual void SetForeColour(Colour colour) = 0;
    virtual void Text(float x, float y, std::string_view text) = 0;
    virtual void SetKeptImage(Surface surface, bool on) = 0;
    virtual void Refresh(Surface surface) = 0;

    // Raster calls.
    virtual Brush CreateSolidBrush(Colour colour) = 0;
    virtual std::int32_t FillRect(Surface surface, const LongRect& rect, Brush brush) = 0;
    virtual std::int32_t DeleteObject(Brush brush) = 0;
    virtual std::int32_t BitBlt(Surface destination, int x, int y, int width, int height,
                                Surface source, int xSource, int ySource, std::int32_t rop) = 0;
    virtual std::int32_t GetDeviceCaps(Surface surface, int index) = 0;

    // Pointer, window order and sound. Only HWND_TOPMOST is ever asked for.
    // sndPlaySoundA may throw to report a
    // failure it could not turn into a result.
    virtual std::int32_t ShowCursor(int show) = 0;
    virtual std::int32_t SetCursorPos(int x, int y) = 0;
    virtual std::int32_t SetWindowPos(Surface window, std::int32_t insertAfter, int x, int y,
                                      int cx, int cy, unsigned flags) = 0;
    virtual std::int32_t sndPlaySoundA(const char* path, unsigned flags) = 0;

    // Events, time and chance.
    // Takes the input that came and presents what is due. mayWait is how long
    // the caller has nothing else to do (the rest of a pause): the host may
    // spend up to that long waiting for input instead of returning at once.
    virtual void PumpEvents(double mayWait) = 0;
    void PumpEvents() { PumpEvents(0); }
    virtual float Clock() = 0;  // seconds since local midnight
    virtual LocalTime Now() = 0;
    virtual double MonotonicSeconds() = 0;  // never goes back, never wraps
    virtual float Random() = 0;             // [0, 1)
    virtual void Seed(double seed) = 0;

    // The process.
    virtual std::string ExecutableFolder() = 0;
    virtual SoundChoice Sound() = 0;
    virtual bool FileExists(const std::string& path) = 0;
    virtual bool PreviousInstance() = 0;
    [[noreturn]] virtual void Terminate() = 0;
};

}  // namespace zarvo
