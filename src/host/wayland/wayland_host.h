// The host the program runs on under a Wayland compositor: the screen lives
// in memory (the shared raster), as on X, and what changed goes to the
// compositor in shared-memory buffers at most once a frame, the drawing paced
// the same way. The show has a full-screen window on one output and every
// other output a black one, all ending the show on a key or a click, with
// the pointer hidden over them and the compositor kept from idling.
#pragma once

#include <memory>
#include <string>

#include "host/civil_time.h"
#include "host/desktop/clock.h"
#include "host/desktop/close_signals.h"
#include "host/files.h"
#include "host/random.h"
#include "host/raster_host.h"

namespace zarvo {

class FullScreenWindow;
class IdleInhibit;
class SdlSound;
class SdlText;
class ShmPresenter;
class ShmSurface;
class SingleCopyLock;
class WaylandDisplay;
struct Output;

class WaylandHost final : public RasterHost {
public:
    // On a connection made by WaylandDisplay::Connect; throws
    // HostUnavailable when the compositor does not answer or cannot show it.
    explicit WaylandHost(std::unique_ptr<WaylandDisplay> display);
    ~WaylandHost() override;
    WaylandHost(const WaylandHost&) = delete;
    WaylandHost& operator=(const WaylandHost&) = delete;

    // The show's size is its window's, in the output's own pixels, known
    // once the compositor has configured that window.
    double ScreenWidthTwips() override { return Size().Width() * TwipsPerPixelX(); }
    double ScreenHeightTwips() override { return Size().Height() * TwipsPerPixelY(); }
    // The output's scale, like an X desktop's Xft.dpi, leaves the captions
    // as large as the show sizes them for the window's pixels.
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
    void PumpEvents(double mayWait) override;
    float Clock() override { return static_cast<float>(Now().SecondsSinceMidnight()); }
    LocalTime Now() override { return LocalNow(); }
    double MonotonicSeconds() override { return MonotonicNow(); }
    float Random() override { return uniform_.Next(); }
    void Seed(double seed) override { uniform_.Seed(seed); }

    std::string ExecutableFolder() override { return RunningExecutableFolder(); }
    bool FileExists(const std::string& path) override { return IsRegularFile(path); }
    // Takes the single-copy lock of this user and compositor; throws
    // LockRefused when it cannot be had safely.
    bool PreviousInstance() override;
    [[noreturn]] void Terminate() override;

protected:
    void ShowStarting() override;
    Rect DrawText(Raster& target, float x, float y, std::string_view text,
                  const TextStyle& style) override;

private:
    // The show's window, made and configured the first time it is needed.
    const Rect& Size();
    void CoverOtherOutputs();
    void TakeInput();
    bool InputWanted(double now);
    void WaitForInput(double until);
    void HearCloseRequest();
    // One of the windows was asked to close by the compositor.
    bool CloseAsked() const;
    void QueryUnload(int mode);

    // The pacing's sleeps are waits for input and for the compositor.
    class WakingClock final : public PaceClock {
    public:
        explicit WakingClock(WaylandHost& host) : host_(host) {}
        double Seconds() override { return MonotonicNow(); }
        void SleepUntil(double seconds) override { host_.WaitForInput(seconds); }

    private:
        WaylandHost& host_;
    };

    std::unique_ptr<WaylandDisplay> display_;
    const Output* output_ = nullptr;  // the show's
    int scale_ = 1;
    Rect size_;  // the show's window, in pixels
    RealClock clock_;
    WakingClock pacedClock_{*this};
    CloseSignals closeSignals_;
    UniformSource uniform_;
    int cursorCount_ = 0;
    bool inputCame_ = false;
    double lastRead_ = -1;

    std::unique_ptr<FullScreenWindow> window_;
    std::unique_ptr<ShmSurface> surface_;
    std::unique_ptr<ShmPresenter> presenter_;
    std::vector<std::unique_ptr<FullScreenWindow>> covers_;
    std::unique_ptr<IdleInhibit> idle_;
    std::unique_ptr<SdlText> text_;
    std::unique_ptr<SdlSound> sound_;
    std::unique_ptr<SingleCopyLock> lock_;
};

}  // namespace zarvo
