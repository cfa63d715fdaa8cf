// How a host waits and takes input, with its clock and its descriptors
// passed in, so that the same rules run on the real clock with ppoll and on
// a test's clock that stands still or jumps:
//
// - The connection to the display server is read at most once a frame,
//   however fast events come (a pointer moved, say): until a frame has
//   passed since the last read, a wait watches only the close signals.
// - A wait lasts until its end, or until a close signal comes, or until
//   what the connection brings is for the show (input, a close, a part of
//   the window to draw again); the server's own answers (a frame done, a
//   buffer let go) are read and slept through. Where the realisation says
//   such answers are due within a while (a present's), the wait watches
//   only the close signals until then and reads them all at once after it,
//   rather than waking for each as it comes. It never lasts longer than its
//   own length, whatever the clock says.
// - A close signal ends a wait at once, and is taken up at the read that
//   follows, before the connection is read.
// - A read is also wanted at a pump when no wait has looked at the
//   connection for a frame (drawing that never sleeps), when the
//   realisation's own regular read is due (SDL's pump, say), and, while keys
//   held at the start are watched, once a frame to ask the keyboard.
// - A frame asked for and not given for kFramesUnseen frames means that no
//   one sees the show (its output off, its surface hidden, a lock over it):
//   a compositor calls back only for what it shows. A wait then watches the
//   connection and the close signals with no end, until the frame comes or
//   something for the show does, whatever the wait's own length: the show
//   draws nothing meanwhile, and no timer wakes it.
#pragma once

#include <functional>
#include <limits>
#include <optional>

namespace zarvo {

// The clock and the wait on descriptors a policy runs on.
class WaitClock {
public:
    virtual double Now() = 0;  // monotonic seconds
    // Waits up to seconds (kForever: with no end) for one of fds (count of
    // them, -1 for none) to be readable. Bit i set for each fds[i] that is;
    // 0 when the time ran out (or the wait was interrupted).
    virtual unsigned Poll(const int* fds, int count, double seconds) = 0;

    static constexpr double kForever = std::numeric_limits<double>::infinity();

protected:
    ~WaitClock() = default;
};

// A realisation's connection, as the policy sees it.
class EventLink {
public:
    // Readable when the connection has something to read; -1 for none yet.
    virtual int Fd() = 0;
    // What was asked of the server goes out, before a wait.
    virtual void Flush() = 0;
    // Something was read already and waits in a queue no poll sees.
    virtual bool Pending() = 0;
    // Reads what came and handles it, which may end the show (it then
    // unwinds from here). True when something came that was for the show.
    virtual bool Read() = 0;
    // Seconds from now within which the server is to have answered what was
    // just sent to it (a present's frame done and buffer let go); 0 when
    // nothing is due. Input that comes meanwhile waits no longer than that.
    virtual double AnswersDue() { return 0; }
    // When (on the wait's clock) the last present asked for the frame the
    // server has yet to call back for; none while no frame is awaited.
    virtual std::optional<double> FrameAwaitedSince() { return std::nullopt; }
    // Keys held since the window appeared are still taken to be held.
    virtual bool HoldsKeys() { return false; }
    // Asks the keyboard which of them are up now.
    virtual void CheckHeldKeys() {}

protected:
    ~EventLink() = default;
};

class EventWait {
public:
    // Frames a present waits for its frame before the show is taken to be
    // unseen: more than a compositor busy for a moment lets pass, few enough
    // that little is drawn for no one.
    static constexpr int kFramesUnseen = 6;

    // signalFd becomes readable when the process is asked to close (-1 for
    // none). takeCloseRequest, at each read before the connection's, takes
    // up a request that came (which may end the show): the link is read
    // only once the request is seen to.
    EventWait(WaitClock& clock, EventLink& link, int signalFd,
              std::function<void()> takeCloseRequest = {});

    // Seconds per display refresh.
    void SetFrame(double seconds) { frame_ = seconds; }
    double Frame() const { return frame_; }
    // The realisation needs a read at least this often (0 for no such need).
    void SetRegularRead(double seconds) { regular_ = seconds; }
    // As at the start: no read made yet.
    void Reset();

    // At a pump, or between frames of drawing: reads the connection when a
    // read is wanted.
    void ReadIfWanted();
    // Sleeps until then (on the clock), or less as given above; while the
    // show is unseen, until it is seen again.
    void SleepUntil(double until);
    // No one has been seeing the show since a frame was asked for.
    bool Unseen();

    // Seconds spent waiting so far, all told: what the host was not busy for.
    double Waited() const { return waited_; }

private:
    // The clock's reading, with every time kept brought back to it where
    // the clock went back: nothing waits for a moment that has moved away.
    double Settled();
    bool ReadWanted(double now) const;
    bool Read();
    // While the show is unseen, waits for its frame; true when the wait is
    // to end there (something came for the show, or a close signal).
    bool WaitWhileUnseen();

    // A timed wait as it goes, all counted in the time the wait itself has
    // spent, not in the clock's readings: a clock that stands still or goes
    // back meanwhile makes it neither longer nor deaf to the connection.
    struct Stretch {
        double Now;           // the clock's reading after the last poll
        double Left;          // till the wait's end
        double Unwatched;     // till a read may come, a frame after the last
        double ToRegular;     // till the realisation's regular read
        bool Looked = false;  // the connection watched, and nothing came
    };
    enum class Ended { RanOut, ForShow, PumpReads };
    // Watches until the stretch is over, or something for the show is read,
    // or a read is left for the pump (a close signal, or the connection
    // ready before a read may come).
    Ended Watch(Stretch& s);
    // Polls for up to seconds, on the close signals alone or on the
    // connection too, and counts what passed.
    unsigned Poll(Stretch& s, bool connection, double seconds);

    WaitClock& clock_;
    EventLink& link_;
    int signalFd_;
    std::function<void()> takeCloseRequest_;
    double frame_ = 1.0 / 60;
    double regular_ = 0;

    bool readWanted_ = false;  // a wait ended for a signal, or found events queued
    double lastRead_ = -1e300;
    double lastLook_ = -1e300;  // a read, or a wait that watched the connection
    double nextRegular_ = 0;
    double nextHeldCheck_ = 0;
    double waited_ = 0;
};

}  // namespace zarvo
