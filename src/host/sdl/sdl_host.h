// The host the program runs on: SDL2 on an X display. The screen lives in
// memory (the shared raster); what changed is sent to the window at most once
// per display refresh, and drawing on the window is paced so the show looks
// the same on any machine and sleeps instead of spinning.
//
// Standalone, the show has a window of its own on the primary display and
// every other display gets a black window, all of them ending the show on
// input, and a change of the screen's size ends the show with
// ShowEnd::Resized, to start again at the new size. As a screen-saver module
// it draws into a window that the screen saver owns (or the root window) at
// that window's size, up to ModuleWindow::LargestWidth x LargestHeight,
// ending the show with ShowEnd::Resized when the size changes; it leaves the
// pointer alone, takes no lock, ignores input, never destroys or unmaps that
// window, and ends quietly whenever that window goes away.
#pragma once

#include <memory>
#include <string>

#include "host/civil_time.h"
#include "host/desktop/clock.h"
#include "host/desktop/close_signals.h"
#include "host/files.h"
#include "host/random.h"
#include "host/raster_host.h"
#include "host/sdl/x11.h"
#include "host/watchdog.h"

union SDL_Event;
struct _XDisplay;

namespace zarvo {

class DisplaySoundLock;
class Input;
class ModuleWindow;
class Presenter;
class SdlSound;
class SdlText;
class ShowWindow;
class SingleCopyLock;
class SurfacePresenter;
class XScreenSaverNudge;

// Where the show is drawn: a window of its own, or, as a module, a window
// given by id or the screen's root window.
struct ShowPlace {
    enum Kind { OwnWindow, GivenWindow, RootWindow } Where = OwnWindow;
    unsigned long WindowId = 0;  // for GivenWindow
};

class SdlHost final : public RasterHost {
public:
    // Brings SDL video up on X; throws HostUnavailable when no display opens
    // and WindowUnusable when a module's window is not one to draw into.
    explicit SdlHost(ShowPlace place = {});
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    double ScreenWidthTwips() override { return bounds_.Width() * TwipsPerPixelX(); }
    double ScreenHeightTwips() override { return bounds_.Height() * TwipsPerPixelY(); }
    double TwipsPerPixelX() override { return kTwipsPerPixel; }
    double TwipsPerPixelY() override { return kTwipsPerPixel; }
    void MaximiseWindow() override;
    void ShowForm() override;

    std::int32_t GetDeviceCaps(Surface surface, int index) override;
    std::int32_t ShowCursor(int show) override;
    std::int32_t SetCursorPos(int x, int y) override;
    std::int32_t SetWindowPos(Surface window, std::int32_t insertAfter, int x, int y, int cx,
                              int cy, unsigned flags) override;
    std::int32_t sndPlaySoundA(const char* path, unsigned flags) override;

    using Host::PumpEvents;
    // Reads the X connection only when input has come, and at most once a
    // frame; with nothing drawn, sleeps until input comes or mayWait is over.
    void PumpEvents(double mayWait) override;
    float Clock() override { return static_cast<float>(Now().SecondsSinceMidnight()); }
    LocalTime Now() override { return LocalNow(); }
    double MonotonicSeconds() override { return MonotonicNow(); }
    float Random() override { return uniform_.Next(); }
    void Seed(double seed) override { uniform_.Seed(seed); }

    std::string ExecutableFolder() override { return RunningExecutableFolder(); }
    bool FileExists(const std::string& path) override { return IsRegularFile(path); }
    // Takes the single-copy lock; throws LockRefused when it cannot be had safely.
    bool PreviousInstance() override;
    [[noreturn]] void Terminate() override;

protected:
    void ShowStarting() override;
    Rect DrawText(Raster& target, float x, float y, std::string_view text,
                  const TextStyle& style) override;

private:
    void Dispatch(const SDL_Event& event);
    void HearCloseRequest();
    void ReadScreen();
    void RestartVideo();
    void QueryUnload(int mode);
    // Presents on this window from now on, in the way its depth calls for.
    void Present(void* xDisplay, unsigned long xWindow);
    // The screen all black at the size drawn, in the presenter's memory when
    // it has some to draw in.
    void ClearScreen();
    // The X connection read, what came handled.
    void TakeInput();
    // Whether input is to be taken: it has come, or no wait has looked for
    // it for a frame, or SDL's own pump is due.
    bool InputWanted(double now);
    // Sleeps until then or until input comes, whichever is first.
    void WaitForInput(double until);
    _XDisplay* XConnection() const;
    // A stage that needs the X server's answers, bounded as the first
    // connection is.
    WatchedStage ServerStage();

    // The pacing's sleeps are waits for input: a key during a figure is
    // taken as it comes, and a sleep that nothing cut short was the look at
    // the connection for its frame.
    class WakingClock final : public PaceClock {
    public:
        explicit WakingClock(SdlHost& host) : host_(host) {}
        double Seconds() override { return MonotonicNow(); }
        void SleepUntil(double seconds) override { host_.WaitForInput(seconds); }

    private:
        SdlHost& host_;
    };

    // Declared first, gone last: it guards the end as much as the start.
    std::unique_ptr<Watchdog> watchdog_;
    bool module_;
    std::unique_ptr<KeptConnection> kept_;
    DisplayFacts display_;
    Rect bounds_;  // the primary display in screen pixels, or the module's window at (0, 0)
    RealClock clock_;
    WakingClock pacedClock_{*this};
    CloseSignals closeSignals_;
    UniformSource uniform_;
    int cursorCount_ = 0;
    bool screenResized_ = false;  // the last show ended for a new screen size
    double nextHeldCheck_ = 0;    // when the keyboard is next asked about keys held at the start
    bool inputCame_ = false;      // a wait was cut short by input or a signal
    double lastRead_ = -1;        // when the connection was last read
    double nextSdlPump_ = 0;      // when SDL's pump must run whether input came or not

    std::unique_ptr<ModuleWindow> moduleWindow_;
    std::unique_ptr<ShowWindow> showWindow_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<Presenter> presenter_;
    SurfacePresenter* surface_ = nullptr;  // presenter_, when it is one
    bool storageUntouched_ = false;        // surface_'s memory as the kernel gave it: zeros
    std::unique_ptr<SdlText> text_;
    std::unique_ptr<SdlSound> sound_;
    std::unique_ptr<DisplaySoundLock> soundLock_;  // a module's: whether it plays the sound
    std::unique_ptr<XScreenSaverNudge> nudge_;     // the show's, keeping XScreenSaver from blanking
    std::unique_ptr<SingleCopyLock> lock_;
};

}  // namespace zarvo
