#include "host/event_wait.h"

#include <algorithm>
#include <utility>

namespace zarvo {

namespace {

constexpr double kNever = 1e300;
// What a poll found readable: the close signals' descriptor, the connection.
constexpr unsigned kSignalled = 1u, kCame = 2u;

}  // namespace

EventWait::EventWait(WaitClock& clock, EventLink& link, int signalFd,
                     std::function<void()> takeCloseRequest)
    : clock_(clock),
      link_(link),
      signalFd_(signalFd),
      takeCloseRequest_(std::move(takeCloseRequest)) {}

void EventWait::Reset() {
    readWanted_ = false;
    lastRead_ = lastLook_ = -1e300;
    nextRegular_ = nextHeldCheck_ = 0;
}

double EventWait::Settled() {
    const double now = clock_.Now();
    // Never later than now, as they are on a clock that only goes on.
    lastRead_ = std::min(lastRead_, now);
    lastLook_ = std::min(lastLook_, now);
    if (regular_ > 0) nextRegular_ = std::min(nextRegular_, now + regular_);
    nextHeldCheck_ = std::min(nextHeldCheck_, now + frame_);
    return now;
}

bool EventWait::ReadWanted(double now) const {
    return readWanted_ || now - lastLook_ >= frame_ || (regular_ > 0 && now >= nextRegular_) ||
           (link_.HoldsKeys() && now >= nextHeldCheck_);
}

void EventWait::ReadIfWanted() {
    if (ReadWanted(Settled())) Read();
}

bool EventWait::Read() {
    const double now = Settled();
    lastRead_ = lastLook_ = now;
    readWanted_ = false;
    if (regular_ > 0) nextRegular_ = now + regular_;
    if (takeCloseRequest_) takeCloseRequest_();
    const bool came = link_.Read();
    // Asked of the keyboard at most once a frame, and only while such a key is held.
    if (link_.HoldsKeys() && now >= nextHeldCheck_) {
        nextHeldCheck_ = now + frame_;
        link_.CheckHeldKeys();
    }
    return came;
}

bool EventWait::Unseen() {
    const std::optional<double> since = link_.FrameAwaitedSince();
    return since && Settled() - *since >= kFramesUnseen * frame_;
}

bool EventWait::WaitWhileUnseen() {
    // Polls for up to seconds, counted as waited.
    const auto poll = [this](int count, double seconds) {
        const int fds[2] = {signalFd_, link_.Fd()};
        const double before = Settled();
        const unsigned ready = clock_.Poll(fds, count, seconds);
        waited_ += std::clamp(Settled() - before, 0.0, seconds);
        return ready;
    };
    while (Unseen()) {
        const unsigned ready = link_.Pending() ? kCame : poll(2, WaitClock::kForever);
        // Read at most once a frame, even now: the rest of it on the signals alone.
        const double unwatched = lastRead_ + frame_ - Settled();
        if ((ready & kSignalled) != 0 ||
            (unwatched > 0 && (poll(1, unwatched) & kSignalled) != 0)) {
            readWanted_ = true;  // the pump reads, and takes the request up
            return true;
        }
        if (ready != 0 && Read()) return true;
    }
    return false;
}

void EventWait::SleepUntil(double until) {
    link_.Flush();
    if (WaitWhileUnseen()) return;
    const double now = Settled();
    Stretch s{now, until - now, std::max(0.0, lastRead_ + frame_ - now),
              regular_ > 0 ? std::max(0.0, nextRegular_ - now) : kNever};
    switch (Watch(s)) {
        case Ended::RanOut:
            // Nothing came while it watched: that was the look for its frame.
            if (s.Looked) lastLook_ = std::max(lastLook_, s.Now);
            break;
        case Ended::ForShow:
            break;
        case Ended::PumpReads:
            readWanted_ = true;  // and takes up a close request there
            break;
    }
}

EventWait::Ended EventWait::Watch(Stretch& s) {
    // The answers to what was just sent come within a while of each other:
    // one read once they are all in, not a wake-up for each.
    const double due = std::min(s.Left, link_.AnswersDue());
    if (due > 0 && (Poll(s, false, due) & kSignalled) != 0) return Ended::PumpReads;
    while (s.Left > 0) {
        if (s.ToRegular > 0) {
            const unsigned ready =
                link_.Pending() ? kCame : Poll(s, true, std::min(s.Left, s.ToRegular));
            if ((ready & kSignalled) != 0) return Ended::PumpReads;
            if (ready == 0) {
                s.Looked = true;
                // Its end came before the regular read.
                if (s.ToRegular > 0) return Ended::RanOut;
            } else if (s.Unwatched > 0) {
                // Something came sooner than a frame after the last read:
                // the rest of that frame is waited out on the signals alone,
                // and where the wait is over first, the pump reads.
                const unsigned held = Poll(s, false, std::min(s.Unwatched, s.Left));
                if ((held & kSignalled) != 0 || s.Unwatched > 0) return Ended::PumpReads;
            }
        }
        if (Read()) return Ended::ForShow;
        s.Unwatched = frame_;
        s.ToRegular = regular_ > 0 ? regular_ : kNever;
    }
    return Ended::RanOut;
}

unsigned EventWait::Poll(Stretch& s, bool connection, double seconds) {
    const int fds[2] = {signalFd_, connection ? link_.Fd() : -1};
    const unsigned ready = seconds > 0 ? clock_.Poll(fds, 2, seconds) : 0;
    const double after = Settled();
    // What passed: the whole time when the wait ran out, else what the clock
    // says, within it.
    const double spent = ready == 0 ? seconds : std::clamp(after - s.Now, 0.0, seconds);
    s.Left -= spent;
    s.Unwatched -= spent;
    s.ToRegular -= spent;
    s.Now = after;
    waited_ += spent;
    return ready;
}

}  // namespace zarvo
