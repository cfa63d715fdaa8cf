#include "host/desktop/desktop_host.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "host/desktop/locks.h"
#include "host/desktop/module_sound.h"
#include "host/desktop/single_copy_lock.h"
#include "host/desktop/text.h"
#include "host/files.h"
#include "host/signals.h"

namespace zarvo {

DesktopHost::DesktopHost(DesktopRules rules)
    // Where the show's thread is stuck on a server that does not answer, a
    // close the signals asked for ends the process from here, silent.
    : watchdog_(std::make_unique<Watchdog>(rules.ClosedBySignals ? CloseWatchFd() : -1,
                                           [] { HushSound(); })),
      rules_(rules),
      text_(std::make_unique<CaptionText>(kCaptionDotsPerInch)) {}

DesktopHost::~DesktopHost() {
    sound_.reset();
    text_.reset();
    if (PresentPath* path = Presenting()) path->SetPresenter(nullptr);
    soundLock_.reset();
    sessionLock_.reset();
    lock_.reset();
}

void DesktopHost::StartPumping(EventLink& connection) {
    // A close the signals asked for is taken up at each read, before the
    // connection is read.
    events_ = std::make_unique<EventWait>(pollClock_, connection,
                                          rules_.ClosedBySignals ? CloseRequestFd() : -1, [this] {
                                              if (TakeCloseRequest()) QueryUnload(AppWindows);
                                          });
    PresentPath& path = StartPresenting(pacedClock_);
    // Where no pump may come for a while (a wipe), input is taken between its
    // frames all the same: a key, a click or SIGINT ends the show at once.
    path.BetweenFrames([this] { events_->ReadIfWanted(); });
}

void DesktopHost::SetFrame(double seconds) {
    Presenting()->Pace().SetFrame(seconds);
    events_->SetFrame(seconds);
}

void DesktopHost::ShowStarting() {
    if (events_) events_->Reset();
}

std::int32_t DesktopHost::sndPlaySoundA(const char* path, unsigned flags) {
    if (rules_.SoundOncePerDisplay && path != nullptr && path[0] != '\0') {
        if (!soundLock_) soundLock_ = std::make_unique<DisplaySoundLock>();
        if (!soundLock_->Mine(LockDisplay())) return 0;
    }
    if (!sound_) {
        sound_ = std::make_unique<ModuleSound>(
            SoundModulePlaces(RunningExecutableFolder(), ZARVO_SOUND_MODULE_FROM_PROGRAM),
            &SoundHushed,
            [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    }
    return sound_->Play(path, flags);
}

void DesktopHost::PumpEvents(double mayWait) {
    AtPump(MonotonicNow());
    PumpThrough(*events_, mayWait);
}

std::string DesktopHost::ExecutableFolder() { return RunningExecutableFolder(); }

bool DesktopHost::FileExists(const std::string& path) { return IsRegularFile(path); }

std::string DesktopHost::SessionDisplay() {
    const std::string own = LockDisplay();
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool hasX = x != nullptr && x[0] != '\0';
    if (IsWaylandLockDisplay(own)) return hasX ? x : "";
    // An X display other than the session's (one a nested server is on, say)
    // is a session of its own.
    if (wayland == nullptr || wayland[0] == '\0' || !hasX || DisplayKey(x) != DisplayKey(own)) {
        return {};
    }
    return WaylandLockDisplay(wayland);
}

bool DesktopHost::PreviousInstance() {
    if (!rules_.SingleCopy) return false;
    // The compositor's lock first, whichever display the show is on: two
    // copies started at once, one each way, never hold one lock each and
    // both end.
    std::string first = LockDisplay(), second = SessionDisplay();
    if (IsWaylandLockDisplay(second)) std::swap(first, second);
    if (!lock_) lock_ = std::make_unique<SingleCopyLock>();
    if (!lock_->Take(first)) return true;
    if (second.empty()) return false;
    if (!sessionLock_) sessionLock_ = std::make_unique<SingleCopyLock>();
    return !sessionLock_->Take(second);
}

void DesktopHost::Terminate() { throw ShowTerminated{ShowEnd::Closed}; }

void DesktopHost::QueryUnload(int mode) {
    FormEvents* events = Events();
    if (events == nullptr) Terminate();
    int cancel = 0;
    events->Form_QueryUnload(cancel, mode);
}

WatchedStage DesktopHost::ServerStage(double seconds, std::string line) {
    return WatchedStage(watchdog_.get(), seconds, std::move(line), 1);
}

Rect DesktopHost::DrawText(Raster& target, float x, float y, std::string_view text,
                           const TextStyle& style) {
    return text_->Draw(target, x, y, text, style);
}

}  // namespace zarvo
