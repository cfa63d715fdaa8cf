// The host the program runs on under a Wayland compositor: the screen lives
// in memory (the shared raster), as on X, and what changed goes to the
// compositor in shared-memory buffers at most once a frame, the drawing paced
// the same way. Where and how is the run mode's (host/run_modes.h): the show
// top-most (the overlay layer, else a full-screen toplevel) on one output,
// every other output covered black, all ending the show on a key or a click,
// with the pointer hidden over them and, where the mode holds idling off, the
// compositor kept from idling (or, where it cannot be asked, the session);
// or, for a mode with a show of its own on every output, on the one output
// it is given, top-most or on the background (where input ends nothing and
// the pointer is the desktop's). Outputs are followed while it runs: one
// come is covered, one gone takes its cover with it, and the show's own
// resized, rescaled or gone starts the show again at its new size or on
// another (or, on an output given, ends it). On the overlay, the show and
// its covers go below a locker that takes the keyboard from it, and come
// back above once the keyboard does (host/locker_yield.h).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/desktop/desktop_host.h"
#include "host/event_wait.h"
#include "host/locker_yield.h"
#include "host/run_modes.h"
#include "host/screens.h"
#include "host/surface_scale.h"

struct wl_callback;

namespace zarvo {

class IdleInhibit;
class OutputSurface;
class SessionIdleInhibit;
class WaylandDisplay;

// What the run mode asks of the host on Wayland.
struct WaylandShow {
    RunMode Mode = RunMode::Standalone;
    // The mode's, but for the single-copy lock where one process holds it
    // for the shows of every output.
    DesktopRules Rules = RowOf(RunMode::Standalone).Rules;
    // For a mode with a show on every output, this one's, by its name; empty
    // for the one the monitor rule picks.
    std::string Output;
    // Whether the show asks for the keyboard: of the shows of every output,
    // one does.
    bool Keyboard = true;
};

class WaylandHost final : public DesktopHost, private EventLink {
public:
    // On a connection made by WaylandDisplay::Connect; throws
    // HostUnavailable when the compositor does not answer or cannot show it
    // as the mode asks.
    WaylandHost(std::unique_ptr<WaylandDisplay> display, WaylandShow show);
    // Why the compositor, described, cannot show the mode; empty where it can.
    static std::string RoleMissing(const WaylandDisplay& display, const RunModeRow& mode);
    ~WaylandHost() override;

    // The show's size is its window's, in the output's own pixels, known
    // once the compositor has configured that window.
    double ScreenWidthTwips() override { return Size().Width() * kTwipsPerPixel; }
    double ScreenHeightTwips() override { return Size().Height() * kTwipsPerPixel; }
    void MaximiseWindow() override;
    void ShowForm() override;

    std::int32_t GetDeviceCaps(Surface surface, int index) override;
    std::int32_t SetCursorPos(int x, int y) override;
    std::int32_t SetWindowPos(Surface window, std::int32_t insertAfter, int x, int y, int cx,
                              int cy, unsigned flags) override;

protected:
    void ShowStarting() override;
    std::string LockDisplay() override;
    void ShowPointer(bool shown) override;

private:
    // The compositor's connection as the waits read it. Its own answers (a
    // frame done, a buffer let go) are taken and slept through; input, a
    // close and the connection gone are for the show.
    int Fd() override;
    void Flush() override;
    bool Pending() override;
    bool Read() override;
    // A commit's release and frame callback come within a frame of it.
    double AnswersDue() override;
    // Till the compositor shows the show's last commit (see EventWait).
    std::optional<double> FrameAwaitedSince() override;

    // Whether the show's surface asks for the keyboard.
    bool AsksKeyboard() const;
    // The show's window, made and configured the first time it is needed.
    const Rect& Size();
    // The output the show goes on now, chosen anew, its refresh pacing it.
    void ChooseOutput();
    // The covers as the outputs now ask; the show ends to start again where
    // its own output changed or went.
    void FollowOutputs();
    // What presents on the show's window gone, and the window with it
    // unless it is kept for the show to start again in.
    void DropWindow(bool keep = false);
    // One of the windows was asked to close by the compositor, or, where
    // the mode says so, the keyboard was taken from the show.
    bool CloseAsked() const;
    // The show's surface was taken away by the compositor.
    bool ShowGone() const;
    // The compositor gave the show's window another size than it started
    // at (its output's mode or scale changed, though the output may not
    // have said so yet).
    bool WindowResized() const;
    // The compositor prefers another scale for the show's window than the
    // one it started at: the window stays, its buffers made anew.
    bool WindowRescaled() const;
    // Since ShowForm, something the covers or the show's window follow.
    bool OutputsChanged() const;
    // What waited for a frame callback or a buffer goes out.
    void FlushFrames();
    // On the overlay, the show and its covers below a locker that took the
    // keyboard, and back above once it is gone (host/locker_yield.h).
    void YieldToLocker();
    // Surfaces made while the show is below a locker go below it too.
    void LowerIfYielding(OutputSurface& surface);
    static void YieldAnswered(void* data, wl_callback* callback, std::uint32_t);

    std::unique_ptr<WaylandDisplay> display_;
    WaylandShow asked_;
    const RunModeRow& mode_;
    SurfaceRole role_ = SurfaceRole::FullScreen;
    MonitorsShown shown_;  // the show's output, by the registry's name, and those covered
    SurfaceScale scale_;   // the show's window's
    Rect size_;            // the show's window, in pixels; empty till taken
    int unitsWide_ = 0, unitsHigh_ = 0;  // and in the surface's units
    bool following_ = false;             // from ShowForm on, the outputs are followed
    unsigned changesSeen_ = 0;           // of the outputs, when last followed
    bool restart_ = false;   // the show ended to start again on another or at another size
    bool rescaled_ = false;  // and in the same window, at another scale

    std::unique_ptr<OutputSurface> window_;
    std::vector<std::pair<std::uint32_t, std::unique_ptr<OutputSurface>>> covers_;
    std::unique_ptr<IdleInhibit> idle_;
    // Where the compositor offers no idle inhibition, the session's (GNOME's).
    std::unique_ptr<SessionIdleInhibit> sessionIdle_;

    LockerYield yield_;
    unsigned leavesSeen_ = 0;             // of the keyboard, at the last look
    wl_callback* yieldAnswer_ = nullptr;  // the roundtrip after going below
};

}  // namespace zarvo
