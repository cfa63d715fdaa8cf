#include "host/watchdog.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace zarvo {
namespace {

// The thread that would end the process itself, stuck for good.
[[noreturn]] void Stuck() {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

TEST(WatchdogDeathTest, AStageNotFinishedInTimeEndsTheProcessWithItsLine) {
    EXPECT_EXIT(
        {
            Watchdog watchdog(-1, nullptr);
            watchdog.Arm(0.05, "zarvo: the server did not answer", 1);
            Stuck();
        },
        testing::ExitedWithCode(1), "^zarvo: the server did not answer\n$");
}

TEST(WatchdogDeathTest, ARequestToCloseNotCarriedOutEndsTheProcessAfterItsLastRites) {
    EXPECT_EXIT(
        {
            int ends[2];
            if (pipe(ends) != 0) _exit(9);
            Watchdog watchdog(ends[0], [] {
                const char said[] = "last rites\n";
                [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, said, sizeof said - 1);
            });
            // A stage under way changes nothing about the close.
            watchdog.Arm(60, "zarvo: not this line", 1);
            [[maybe_unused]] const ssize_t n = write(ends[1], "x", 1);
            Stuck();
        },
        testing::ExitedWithCode(0), "^last rites\n$");
}

TEST(WatchdogDeathTest, AStageArmedAgainHasItsNewLine) {
    EXPECT_EXIT(
        {
            Watchdog watchdog(-1, nullptr);
            watchdog.Arm(60, "zarvo: the first stage", 1);
            watchdog.Disarm();
            watchdog.Arm(0.05, "zarvo: the second stage", 3);
            Stuck();
        },
        testing::ExitedWithCode(3), "^zarvo: the second stage\n$");
}

TEST(Watchdog, LetsAProcessThatEndsItselfEndAsItWould) {
    // Made, armed, disarmed and gone in a moment: nothing fires and nothing
    // is left running.
    for (int i = 0; i < 100; ++i) {
        Watchdog watchdog(-1, nullptr);
        watchdog.Arm(60, "zarvo: never", 1);
        watchdog.Disarm();
    }
}

}  // namespace
}  // namespace zarvo
