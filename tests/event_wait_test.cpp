#include "host/event_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace zarvo {
namespace {

constexpr double kFrame = 1.0 / 60;
constexpr int kSignalFd = 10, kConnectionFd = 11;

// What comes, and when, on the test's own timeline; the clock the policy
// reads can stand still or jump away from it.
struct Arrival {
    double At;
    enum Kind { Key, Motion, Answer, Signal, Frame } What;
};

// A wait with no end on a timeline where nothing it watches is to come.
struct WaitsForever {};

class Timeline final : public WaitClock, public EventLink {
public:
    // How the clock the policy reads relates to the timeline.
    enum class Clock { True, StandsStill, JumpsBackAnHourAtOne };

    explicit Timeline(std::vector<Arrival> arrivals, Clock clock = Clock::True)
        : arrivals_(std::move(arrivals)), clock_(clock) {}

    double time = 0;  // where the timeline stands
    int polls = 0;
    int checks = 0;  // of held keys
    bool holds = false;
    std::vector<std::string> read;  // what each read found

    double Now() override {
        switch (clock_) {
            case Clock::True:
                return time;
            case Clock::StandsStill:
                return 0;
            case Clock::JumpsBackAnHourAtOne:
                return time >= 1 ? time - 3600 : time;
        }
        return time;
    }

    unsigned Poll(const int* fds, int count, double seconds) override {
        ++polls;
        EXPECT_GT(seconds, 0);
        if (seconds == WaitClock::kForever) {
            ++endless;
        } else {
            EXPECT_LE(seconds, 60);
        }
        const bool signals = std::find(fds, fds + count, kSignalFd) != fds + count;
        const bool connection = std::find(fds, fds + count, kConnectionFd) != fds + count;
        // The first arrival it watches, at or after the moment it starts.
        double first = time + seconds;
        unsigned ready = 0;
        for (std::size_t i = next_; i < arrivals_.size(); ++i) {
            const Arrival& a = arrivals_[i];
            const bool watched = a.What == Arrival::Signal ? signals : connection;
            if (!watched || a.At > first) continue;
            const unsigned bit = a.What == Arrival::Signal ? 1u : 2u;
            if (a.At < first) {
                first = std::max(a.At, time);
                ready = bit;
            } else {
                ready |= bit;
            }
        }
        if (first == WaitClock::kForever) throw WaitsForever{};
        time = std::max(time, first);
        return ready;
    }

    int Fd() override { return kConnectionFd; }
    void Flush() override {}
    bool Pending() override { return queued > 0; }
    bool Read() override {
        bool forShow = queued > 0;
        std::string found(queued, 'K');
        queued = 0;
        while (next_ < arrivals_.size() && arrivals_[next_].At <= time) {
            const Arrival::Kind what = arrivals_[next_++].What;
            found += "KMASF"[what];
            forShow = forShow || what == Arrival::Key || what == Arrival::Signal;
            if (what == Arrival::Frame) frameAwaitedSince.reset();
        }
        read.push_back(found);
        return forShow;
    }
    bool HoldsKeys() override { return holds; }
    void CheckHeldKeys() override { ++checks; }
    double AnswersDue() override { return std::max(0.0, answersDueUntil - time); }
    std::optional<double> FrameAwaitedSince() override { return frameAwaitedSince; }

    double answersDueUntil = 0;               // on the timeline: a present's answers come by then
    std::optional<double> frameAwaitedSince;  // till a Frame is read
    int endless = 0;                          // polls with no end
    int queued = 0;  // keys read in already, waiting where no poll sees them

private:
    std::vector<Arrival> arrivals_;
    std::size_t next_ = 0;
    Clock clock_;
};

std::vector<Arrival> Every(double from, double to, double step, Arrival::Kind what) {
    std::vector<Arrival> out;
    for (double t = from; t < to; t += step) out.push_back({t, what});
    return out;
}

TEST(EventWait, APauseSleepsUntilItsEndOrUntilSomethingForTheShowComes) {
    struct Case {
        const char* name;
        double pause;
        std::vector<Arrival> arrivals;
        double endsAt;      // on the timeline
        int mostPolls;      // wake-ups
        std::string reads;  // what the reads found, one letter an arrival, '.' a read of nothing
    };
    const Case cases[] = {
        {"a tenth of a second, nothing comes", 0.1, {}, 0.1, 1, ""},
        {"a second, nothing comes", 1, {}, 1, 1, ""},
        {"three seconds, nothing comes", 3, {}, 3, 1, ""},
        {"a key mid-pause", 3, {{1.25, Arrival::Key}}, 1.25, 1, "K"},
        {"a signal mid-pause", 3, {{0.5, Arrival::Signal}}, 0.5, 1, ""},
        {"the server's answers are slept through",
         1,
         {{0.2, Arrival::Answer}, {0.7, Arrival::Answer}},
         1,
         3,
         "AA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Timeline t(c.arrivals);
        EventWait wait(t, t, kSignalFd);
        wait.SetFrame(kFrame);
        wait.SleepUntil(c.pause);
        EXPECT_NEAR(t.time, c.endsAt, 1e-9);
        EXPECT_LE(t.polls, c.mostPolls);
        std::string reads;
        for (const std::string& r : t.read) reads += r.empty() ? "." : r;
        EXPECT_EQ(reads, std::string(c.reads).substr(0, reads.size())) << reads;
    }
}

TEST(EventWait, TheConnectionIsReadAtMostOnceAFrameHoweverFastEventsCome) {
    // 460 pointer motions a second, none for the show, over a pause of a
    // second: the pause lasts its second and reads about a frame's worth.
    Timeline t(Every(0.001, 1, 1.0 / 460, Arrival::Motion));
    EventWait wait(t, t, kSignalFd);
    wait.SetFrame(kFrame);
    wait.SleepUntil(1);
    EXPECT_NEAR(t.time, 1, 1e-9);
    EXPECT_LE(t.read.size(), 61u);
    EXPECT_GE(t.read.size(), 50u);
}

TEST(EventWait, AKeyIsTakenWithinAFrameEvenRightAfterARead) {
    // An answer read at 0.1 s keeps the connection unwatched until 0.1 s and
    // a frame; a key at 0.105 s is then taken at once.
    Timeline t({{0.1, Arrival::Answer}, {0.105, Arrival::Key}});
    EventWait wait(t, t, kSignalFd);
    wait.SetFrame(kFrame);
    wait.SleepUntil(2);
    EXPECT_NEAR(t.time, 0.1 + kFrame, 1e-9);
    ASSERT_EQ(t.read.size(), 2u);
    EXPECT_EQ(t.read[1], "K");
}

TEST(EventWait, APresentsAnswersAreReadTogetherOnceTheyAreDue) {
    // A present just went out: the buffer let go of at once, the frame done
    // 9 ms later, both due within a frame; the drawing sleeps 33 ms.
    struct Case {
        const char* name;
        std::vector<Arrival> arrivals;
        std::vector<std::string> reads;
        double keyTakenBy;  // -1: no key
    };
    const Case cases[] = {
        {"the answers alone", {{0.0005, Arrival::Answer}, {0.009, Arrival::Answer}}, {"AA"}, -1},
        {"a key among them",
         {{0.0005, Arrival::Answer}, {0.004, Arrival::Key}, {0.009, Arrival::Answer}},
         {"AKA"},
         kFrame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Timeline t(c.arrivals);
        t.answersDueUntil = kFrame;
        EventWait wait(t, t, kSignalFd);
        wait.SetFrame(kFrame);
        wait.SleepUntil(2 * kFrame);
        EXPECT_EQ(t.read, c.reads);
        if (c.keyTakenBy < 0) {
            EXPECT_NEAR(t.time, 2 * kFrame, 1e-9);
            // One wake-up as they are due, one at the end of the sleep.
            EXPECT_LE(t.polls, 3);
        } else {
            EXPECT_NEAR(t.time, c.keyTakenBy, 1e-9);
        }
    }
}

TEST(EventWait, AWaitNeverOutlastsItsOwnLengthWhateverTheClockDoes) {
    for (const Timeline::Clock clock :
         {Timeline::Clock::StandsStill, Timeline::Clock::JumpsBackAnHourAtOne}) {
        SCOPED_TRACE(static_cast<int>(clock));
        // A key after the clock went back is still taken, within two frames.
        Timeline quiet({}, clock);
        EventWait wait(quiet, quiet, kSignalFd);
        wait.SetFrame(kFrame);
        // A read at the start, so that what follows is measured from it.
        wait.ReadIfWanted();
        wait.SleepUntil(quiet.Now() + 3);
        EXPECT_NEAR(quiet.time, 3, 1e-9);
        EXPECT_LE(quiet.polls, 3);

        Timeline keyed({{2, Arrival::Key}}, clock);
        EventWait keyWait(keyed, keyed, kSignalFd);
        keyWait.SetFrame(kFrame);
        keyWait.ReadIfWanted();
        keyWait.SleepUntil(keyed.Now() + 3);
        EXPECT_GE(keyed.time, 2);
        EXPECT_LE(keyed.time, 2 + 2 * kFrame);
        EXPECT_EQ(keyed.read.back(), "K");
    }
}

TEST(EventWait, WhatComesWhileTheConnectionIsNotWatchedWaitsForItsRead) {
    // At 1 s, a read just made or none for long; what comes then is read in
    // the wait, or left to the pump after it.
    using Reads = std::vector<std::string>;
    struct Case {
        const char* name;
        bool justRead;
        double answersDue;  // seconds from the start
        int queued;
        std::vector<Arrival> arrivals;
        double pause;
        double endsAt;  // on the timeline
        Reads inWait, atPump;
        int mostPolls;
    };
    const Case cases[] = {
        {"a close signal while a present's answers are due",
         false,
         kFrame,
         0,
         {{1.005, Arrival::Signal}},
         2 * kFrame,
         1.005,
         {},
         {"S"},
         1},
        {"a key right after a read, in a wait over before the frame",
         true,
         0,
         0,
         {{1.004, Arrival::Key}},
         kFrame / 2,
         1 + kFrame / 2,
         {},
         {"K"},
         2},
        {"a key queued with no read for long is read at once", false, 0, 1, {}, 3, 1, {"K"}, {}, 0},
        {"a key queued right after a read waits out the frame",
         true,
         0,
         1,
         {},
         3,
         1 + kFrame,
         {"K"},
         {},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Timeline t(c.arrivals);
        t.time = 1;
        EventWait wait(t, t, kSignalFd);
        wait.SetFrame(kFrame);
        if (c.justRead) wait.ReadIfWanted();
        t.read.clear();
        t.queued = c.queued;
        t.answersDueUntil = 1 + c.answersDue;
        wait.SleepUntil(1 + c.pause);
        EXPECT_NEAR(t.time, c.endsAt, 1e-9);
        EXPECT_LE(t.polls, c.mostPolls);
        EXPECT_EQ(t.read, c.inWait);
        t.read.clear();
        wait.ReadIfWanted();
        EXPECT_EQ(t.read, c.atPump);
    }
}

TEST(EventWait, ARegularReadComesOnTimeThroughLongPauses) {
    // SDL's pump once a second, a 3 s pause among them.
    Timeline t({});
    EventWait wait(t, t, kSignalFd);
    wait.SetFrame(kFrame);
    wait.SetRegularRead(1);
    wait.ReadIfWanted();
    wait.SleepUntil(3);
    EXPECT_NEAR(t.time, 3, 1e-9);
    // At 0, 1, 2 and 3 s, one wake-up each.
    EXPECT_EQ(t.read.size(), 4u);
    EXPECT_EQ(t.polls, 3);
}

TEST(EventWait, PumpsReadOnceAFrameAndHeldKeysAreAskedOnceAFrame) {
    // Drawing that never sleeps pumps every 0.3 ms for half a second; keys
    // held at the start are watched throughout.
    for (const bool holds : {false, true}) {
        SCOPED_TRACE(holds);
        Timeline t({});
        t.holds = holds;
        EventWait wait(t, t, kSignalFd);
        wait.SetFrame(kFrame);
        for (; t.time < 0.5; t.time += 0.0003) wait.ReadIfWanted();
        EXPECT_NEAR(static_cast<double>(t.read.size()), 0.5 / kFrame, 2);
        EXPECT_EQ(t.checks, holds ? static_cast<int>(t.read.size()) : 0);
        EXPECT_EQ(t.polls, 0);
    }
}

TEST(EventWait, ASignalAsksForAReadAtTheNextPump) {
    Timeline t({{0.25, Arrival::Signal}});
    EventWait wait(t, t, kSignalFd);
    wait.SetFrame(kFrame);
    wait.ReadIfWanted();
    const std::size_t before = t.read.size();
    wait.SleepUntil(1);
    EXPECT_NEAR(t.time, 0.25, 1e-9);
    wait.ReadIfWanted();
    ASSERT_EQ(t.read.size(), before + 1);
    EXPECT_EQ(t.read.back(), "S");
}

TEST(EventWait, ACloseSignalIsTakenUpAtTheNextReadBeforeTheConnection) {
    // A close asked for in a pause, and while no one sees the show: the wait
    // ends at the signal, and the read that follows takes the request up
    // before it reads the connection, whose read may end the show first.
    struct Case {
        const char* name;
        std::optional<double> awaitedSince;
    };
    const Case cases[] = {{"in a pause", std::nullopt}, {"while unseen", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Timeline t({{1.25, Arrival::Signal}});
        t.time = 1;
        t.frameAwaitedSince = c.awaitedSince;
        EventWait wait(t, t, kSignalFd, [&t] { t.read.push_back("close"); });
        wait.SetFrame(kFrame);
        wait.SleepUntil(3);
        EXPECT_NEAR(t.time, 1.25, 1e-9);
        EXPECT_TRUE(t.read.empty());
        wait.ReadIfWanted();
        EXPECT_EQ(t.read, (std::vector<std::string>{"close", "S"}));
    }
}

TEST(EventWait, WhileNoFrameComesAWaitLastsUntilItDoesWithNoTimer) {
    // A present asked for a frame at 0; the wait starts at 1 s and would
    // last two frames. A compositor that shows nothing of the show gives no
    // frame: the wait goes on, whatever its own length, until the frame or
    // something for the show comes.
    struct Case {
        const char* name;
        double awaitedSince;
        std::vector<Arrival> arrivals;
        double endsAt;  // on the timeline; -1: it waits for ever
        int mostPolls;
        std::string reads;  // what the reads found, the next pump's included
        bool unseen;        // and so polled with no end
    };
    const Case cases[] = {
        {"the frame comes a minute on", 0, {{61, Arrival::Frame}}, 61, 1, "F", true},
        {"a key comes first", 0, {{12, Arrival::Key}, {61, Arrival::Frame}}, 12, 1, "K", true},
        {"a close signal comes first", 0, {{7, Arrival::Signal}}, 7, 1, "S", true},
        {"a buffer let go of, then the frame",
         0,
         {{2, Arrival::Answer}, {20, Arrival::Frame}},
         20,
         2,
         "AF",
         true},
        {"nothing comes", 0, {}, -1, 1, "", true},
        {"a frame awaited for two frames is not late yet",
         1 - 2 * kFrame,
         {{61, Arrival::Frame}},
         1 + 2 * kFrame,
         1,
         "",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Timeline t(c.arrivals);
        t.time = 1;
        t.frameAwaitedSince = c.awaitedSince;
        EventWait wait(t, t, kSignalFd);
        wait.SetFrame(kFrame);
        EXPECT_EQ(wait.Unseen(), c.unseen);
        try {
            wait.SleepUntil(1 + 2 * kFrame);
            wait.ReadIfWanted();
            EXPECT_GE(c.endsAt, 0) << "it ended, at " << t.time;
            EXPECT_NEAR(t.time, c.endsAt, 1e-9);
        } catch (const WaitsForever&) {
            EXPECT_LT(c.endsAt, 0) << "it waited with no end";
        }
        EXPECT_EQ(t.endless > 0, c.unseen);
        EXPECT_LE(t.polls, c.mostPolls);
        std::string reads;
        for (const std::string& r : t.read) reads += r;
        EXPECT_EQ(reads, c.reads);
        if (!reads.empty() && reads.back() == 'F') {
            // Seen again, and all that time was waited.
            EXPECT_FALSE(wait.Unseen());
            EXPECT_NEAR(wait.Waited(), c.endsAt - 1, 1e-9);
        }
    }
}

TEST(EventWait, PointerMotionsWhileUnseenAreReadAtMostOnceAFrame) {
    auto arrivals = Every(2, 3, 0.001, Arrival::Motion);
    arrivals.push_back({5, Arrival::Frame});
    Timeline t(arrivals);
    t.time = 1;
    t.frameAwaitedSince = 0;
    EventWait wait(t, t, kSignalFd);
    wait.SetFrame(kFrame);
    wait.SleepUntil(1 + 2 * kFrame);
    EXPECT_NEAR(t.time, 5, 1e-9);
    EXPECT_LE(t.read.size(), 62u);
    EXPECT_EQ(t.read.back(), "F");
}

}  // namespace
}  // namespace zarvo
