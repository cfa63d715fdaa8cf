#include "host/signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace zarvo {
namespace {

// In a child of its own: the table installed for mode, the signal sent to the
// process from another thread as a daemon would send it. The child ends with
// status 0 when a close was heard, 1 when nothing happened, or dies.
void SendAndSee(int number, SignalMode mode) {
    InstallSignals(mode, [] { std::fputs("hushed\n", stderr); });
    std::thread([number] { kill(getpid(), number); }).join();
    if (mode == SignalMode::Show) {
        pollfd watched{CloseRequestFd(), POLLIN, 0};
        const bool heard = poll(&watched, 1, 2000) == 1 && TakeCloseRequest();
        _exit(heard ? 0 : 1);
    }
    // A display mode that does not die of it within two seconds never will.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    _exit(1);
}

TEST(SignalsDeathTest, EachRowOfTheTableDoesWhatItSays) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (std::size_t row = 0; row < kSignalTableRows; ++row) {
        const SignalRule& rule = kSignalTable[row];
        for (const SignalMode mode : {SignalMode::Show, SignalMode::DisplayMode}) {
            const SignalAction action = mode == SignalMode::Show ? rule.Show : rule.DisplayMode;
            SCOPED_TRACE(std::string(rule.Name) +
                         (mode == SignalMode::Show ? ", the show" : ", a display mode"));
            EXPECT_EQ(ActionOf(rule.Number, mode), action);
            // The test runner ignores SIGPROF around its children's start.
            signal(SIGPROF, SIG_DFL);
            switch (action) {
                case SignalAction::Close:
                    EXPECT_EXIT(SendAndSee(rule.Number, mode), testing::ExitedWithCode(0), "");
                    break;
                case SignalAction::AsSigterm:
                    // As SIGTERM does in that mode: a close, or the death.
                    if (mode == SignalMode::Show) {
                        EXPECT_EXIT(SendAndSee(rule.Number, mode), testing::ExitedWithCode(0), "");
                    } else {
                        EXPECT_EXIT(SendAndSee(rule.Number, mode), testing::KilledBySignal(SIGTERM),
                                    "^hushed\n$");
                    }
                    break;
                case SignalAction::DieOfSigterm:
                    EXPECT_EXIT(SendAndSee(rule.Number, mode), testing::KilledBySignal(SIGTERM),
                                "^hushed\n$");
                    break;
                case SignalAction::Ignore:
                    // Nothing happens: no close, no death.
                    EXPECT_EXIT(SendAndSee(rule.Number, mode), testing::ExitedWithCode(1), "");
                    break;
            }
        }
    }
}

TEST(SignalsDeathTest, ASignalIgnoredAtTheStartStaysIgnored) {
    // As under nohup.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const SignalMode mode : {SignalMode::Show, SignalMode::DisplayMode}) {
        EXPECT_EXIT(
            {
                signal(SIGHUP, SIG_IGN);
                SendAndSee(SIGHUP, mode);
            },
            testing::ExitedWithCode(1), "");
    }
}

TEST(Signals, CloseRequestsAreHeardOnceEachFromAnyThread) {
    InstallSignals(SignalMode::Show);
    EXPECT_FALSE(TakeCloseRequest());
    std::thread([] { kill(getpid(), SIGINT); }).join();
    pollfd watched{CloseRequestFd(), POLLIN, 0};
    ASSERT_EQ(poll(&watched, 1, 5000), 1);
    // The watcher's pipe says so as well, and Take leaves it as it is.
    pollfd watcher{CloseWatchFd(), POLLIN, 0};
    EXPECT_TRUE(TakeCloseRequest());
    EXPECT_FALSE(TakeCloseRequest());
    EXPECT_EQ(poll(&watched, 1, 0), 0);
    EXPECT_EQ(poll(&watcher, 1, 0), 1);
    kill(getpid(), SIGTERM);
    kill(getpid(), SIGTERM);
    EXPECT_TRUE(TakeCloseRequest());
    EXPECT_FALSE(TakeCloseRequest());
    UninstallSignals();
    struct sigaction now {};
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

}  // namespace
}  // namespace zarvo
