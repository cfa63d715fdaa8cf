// What the real hosts share, whatever shows the picture: the real clocks
// and chance, the program's folder, the sound and the text, the single-copy
// lock, the pointer's display count, the watchdog, and the pump: the present
// path and the wait policy on the real clock, over the connection that a
// realisation gives and reads. A realisation adds its windows, its
// presenter, and the reading of its connection.
#pragma once

#include <memory>
#include <string>

#include "host/desktop/clock.h"
#include "host/event_wait.h"
#include "host/random.h"
#include "host/raster_host.h"
#include "host/run_modes.h"
#include "host/watchdog.h"

namespace zarvo {

class DisplaySoundLock;
class ModuleSound;
class CaptionText;
class SingleCopyLock;

class DesktopHost : public RasterHost {
public:
    ~DesktopHost() override;
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    // Captions are drawn as on a 96-dpi screen whatever the desktop says:
    // the show scales them to the screen itself.
    double TwipsPerPixelX() final { return kTwipsPerPixel; }
    double TwipsPerPixelY() final { return kTwipsPerPixel; }

    std::int32_t sndPlaySoundA(const char* path, unsigned flags) final;

    using Host::PumpEvents;
    // Presents what is due, reads the connection when input is wanted, and
    // with nothing drawn sleeps until input comes or mayWait is over.
    void PumpEvents(double mayWait) final;
    float Clock() final { return static_cast<float>(Now().SecondsSinceMidnight()); }
    LocalTime Now() final { return LocalNow(); }
    double MonotonicSeconds() final { return MonotonicNow(); }
    float Random() final { return uniform_.Next(); }
    void Seed(double seed) final { uniform_.Seed(seed); }

    std::string ExecutableFolder() final;
    bool FileExists(const std::string& path) final;
    // Takes the single-copy lock where the rules ask for one; throws
    // LockRefused when it can be had neither way. A Wayland session names a
    // compositor and its XWayland: one show in it, whichever way it was
    // started, so the lock of the other is taken too (see SessionDisplay).
    bool PreviousInstance() final;
    [[noreturn]] void Terminate() final;

protected:
    explicit DesktopHost(DesktopRules rules);

    // The display the locks are named after.
    virtual std::string LockDisplay() = 0;
    // The session's display of the other kind, where the show's own display
    // is the session's: beside a compositor, the X display that $DISPLAY
    // names (its XWayland); beside that X display, the compositor that
    // $WAYLAND_DISPLAY names. Empty for none.
    std::string SessionDisplay();
    // The realisation's own regular work at a pump (now: monotonic seconds).
    virtual void AtPump(double now) { (void)now; }

    // From now on drawing is paced and presented, and the waits read the
    // connection: once the realisation can answer for it.
    void StartPumping(EventLink& connection);
    // Seconds per refresh of the display the show is on.
    void SetFrame(double seconds);
    EventWait& Waits() { return *events_; }
    // The close sequence, for a request to close from the realisation.
    void QueryUnload(int mode);
    // A stage that needs a server's answers: past seconds, line goes to
    // stderr and the process ends with status 1.
    WatchedStage ServerStage(double seconds, std::string line);

    void ShowStarting() override;
    Rect DrawText(Raster& target, float x, float y, std::string_view text,
                  const TextStyle& style) final;
    double SecondsWaited() final { return events_ ? events_->Waited() : 0; }

private:
    // The pacing's sleeps are the policy's waits: a key during a figure is
    // taken as it comes.
    class WakingClock final : public PaceClock {
    public:
        explicit WakingClock(DesktopHost& host) : host_(host) {}
        double Seconds() override { return MonotonicNow(); }
        void SleepUntil(double seconds) override { host_.events_->SleepUntil(seconds); }

    private:
        DesktopHost& host_;
    };

    // Declared first, gone last: it guards the end as much as the start.
    std::unique_ptr<Watchdog> watchdog_;
    DesktopRules rules_;
    PollClock pollClock_;
    WakingClock pacedClock_{*this};
    std::unique_ptr<EventWait> events_;
    UniformSource uniform_;
    std::unique_ptr<CaptionText> text_;
    std::unique_ptr<ModuleSound> sound_;
    std::unique_ptr<DisplaySoundLock> soundLock_;
    std::unique_ptr<SingleCopyLock> lock_;
    std::unique_ptr<SingleCopyLock> sessionLock_;  // the session's other display's
};

}  // namespace zarvo
