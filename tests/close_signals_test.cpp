#include "host/desktop/close_signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

namespace zarvo {
namespace {

void (*HandlerOf(int number))(int) {
    struct sigaction now {};
    sigaction(number, nullptr, &now);
    return now.sa_handler;
}

// A wait watching the pipe wakes whichever thread the signal lands on; each
// signal is heard once, and the process's own ending comes back afterwards.
TEST(CloseSignals, AreHeardThroughThePipeOnceEach) {
    for (const int number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(number);
        {
            CloseSignals signals;
            EXPECT_FALSE(signals.Take());
            // Sent to the process, from another thread: any thread may take it.
            std::thread([number] { kill(getpid(), number); }).join();
            pollfd watched{signals.Fd(), POLLIN, 0};
            ASSERT_EQ(poll(&watched, 1, 5000), 1);
            EXPECT_TRUE(signals.Take());
            EXPECT_FALSE(signals.Take());
            EXPECT_EQ(poll(&watched, 1, 0), 0);
            kill(getpid(), number);
            kill(getpid(), number);
            EXPECT_TRUE(signals.Take());
            EXPECT_FALSE(signals.Take());
        }
        EXPECT_EQ(HandlerOf(number), SIG_DFL);
    }
}

// As under nohup: a signal the program was started with ignored stays so.
TEST(CloseSignals, LeaveASignalIgnoredAtTheStartIgnored) {
    signal(SIGINT, SIG_IGN);
    {
        CloseSignals signals;
        EXPECT_EQ(HandlerOf(SIGINT), SIG_IGN);
        EXPECT_NE(HandlerOf(SIGTERM), SIG_DFL);
        kill(getpid(), SIGINT);
        EXPECT_FALSE(signals.Take());
    }
    EXPECT_EQ(HandlerOf(SIGINT), SIG_IGN);
    EXPECT_EQ(HandlerOf(SIGTERM), SIG_DFL);
    signal(SIGINT, SIG_DFL);
}

}  // namespace
}  // namespace zarvo
