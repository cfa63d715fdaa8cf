// The host the program runs on: SDL2 on an X display. The screen lives in
// memory (the shared raster); what changed is sent to the window at most once
// per display refresh, and drawing on the window is paced so the show looks
// the same on any machine and sleeps instead of spinning.
//
// Standalone, the show has a window of its own on the primary display and
// every other display gets a black window, all of them ending the show on
// input. As a screen-saver module it draws into a window that the screen
// saver owns (or the root window) at that window's size, starting the show
// again when the size changes; it leaves the pointer alone, takes no lock,
// ignores input and never destroys or unmaps that window.
#pragma once

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "command_line.h"
#include "host/damage.h"
#include "host/raster_host.h"
#include "host/civil_time.h"
#include "host/files.h"
#include "host/random.h"

struct SDL_Window;
union SDL_Event;

namespace zarvo {

class SdlText;
class SdlSound;
class X11Presenter;

// The window a module was given cannot be drawn into (there is no such
// window, say): one line for stderr, and exit status 2.
class WindowUnusable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SdlHost final : public RasterHost {
public:
    // Brings SDL video up on X; throws HostUnavailable when no display opens
    // and WindowUnusable when a module's window is not one to draw into.
    explicit SdlHost(const Invocation& invocation = {});
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    double ScreenWidthTwips() override { return bounds_.Width() * TwipsPerPixelX(); }
    double ScreenHeightTwips() override { return bounds_.Height() * TwipsPerPixelY(); }
    double TwipsPerPixelX() override { return 1440.0 / dotsPerInch_; }
    double TwipsPerPixelY() override { return 1440.0 / dotsPerInch_; }
    void MaximiseWindow() override;
    void ShowForm() override;

    std::int32_t GetDeviceCaps(Surface surface, int index) override;
    std::int32_t ShowCursor(int show) override;
    std::int32_t SetCursorPos(int x, int y) override;
    std::int32_t SetWindowPos(Surface window, std::int32_t insertAfter, int x, int y, int cx,
                              int cy, unsigned flags) override;
    std::int32_t sndPlaySoundA(const char* path, unsigned flags) override;

    void PumpEvents() override;
    float Clock() override;
    LocalTime Now() override;
    double MonotonicSeconds() override;
    float Random() override { return uniform_.Next(); }
    void Seed(double seed) override { uniform_.Seed(seed); }

    std::string ExecutableFolder() override { return RunningExecutableFolder(); }
    bool FileExists(const std::string& path) override { return IsRegularFile(path); }
    bool PreviousInstance() override;
    [[noreturn]] void Terminate() override;

    // True once, after a module's window changed size and the show was ended
    // for that: it should be started again, at the new size.
    bool TakeRestart();

protected:
    void WindowDrawn(WindowOp op, const Rect& touched) override;
    void WindowRefreshed() override;
    Rect DrawText(Raster& target, float x, float y, std::string_view text,
                  const TextStyle& style) override;

private:
    void AttachForeign(unsigned long id);
    void CoverOtherDisplays();
    void FollowForeignSize();
    bool StillHeld(int key);
    void Dispatch(const SDL_Event& event);
    void QueryUnload(int mode);
    bool PresentDue(double now) const { return now - lastPresent_ >= frame_; }
    // Sends what changed; held back while the kept image is on unless forced.
    void Present(double now, bool force = false);
    void SleepUntil(double monotonic);
    void Flush();

    bool module_ = false;        // drawing into a window that is not ours
    unsigned long foreign_ = 0;  // that window's X id
    bool restart_ = false;
    Rect bounds_;  // the primary display in screen pixels, or the module's window at (0, 0)
    double dotsPerInch_ = 96;
    int depth_ = 24;           // bits per pixel of the X display
    double frame_ = 1.0 / 60;  // seconds per display refresh

    SDL_Window* window_ = nullptr;
    std::vector<SDL_Window*> covers_;  // black windows over the other displays
    void* xDisplay_ = nullptr;         // SDL's own X connection, once the window exists
    bool shown_ = false;
    int cursorCount_ = 0;
    std::unique_ptr<X11Presenter> palette_;
    std::unique_ptr<SdlText> text_;
    std::unique_ptr<SdlSound> sound_;
    UniformSource uniform_;
    int lockFd_ = -1;

    DamageList damage_;
    double pace_ = 0;  // where the nominal cost of the drawing has got to
    double lastPresent_ = -1;
    bool drawnSincePump_ = false;
    std::set<int> heldAtShow_;  // modifier keys down when the window appeared, until let go
};

}  // namespace zarvo
