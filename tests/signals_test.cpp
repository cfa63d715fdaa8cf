#include "host/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/signal_child.h"

namespace zarvo::testing {
namespace {

// What a child that took its signals as the program does shows of one sent to it.
enum class End { Closes, DiesOfSigterm, LivesOn };

const char* Said(End end) {
    switch (end) {
        case End::Closes:
            return "closes";
        case End::DiesOfSigterm:
            return "dies of SIGTERM";
        case End::LivesOn:
            return "lives on";
    }
    return "?";
}

// Longer than any child takes to end, even on a loaded machine: reached only
// when one does not end at all.
constexpr int kEndBoundMs = 10000;

// Reads fd to its end, or until the deadline: false at the deadline.
bool ReadAll(int fd, std::string& out, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd watched{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&watched, 1, int(left.count())) == 0) return false;
        char bytes[256];
        const ssize_t n = read(fd, bytes, sizeof bytes);
        if (n <= 0) return true;
        out.append(bytes, std::size_t(n));
    }
}

// Starts the child for mode with every signal at its default and none
// blocked, the numbers given ignored, sends it the signal once it is ready
// and sees how it ends. When it is expected to live on, its standard input is
// closed after the signal, which asks it whether anything came.
void SendAndSee(int number, SignalMode mode, End expected, std::vector<int> ignored = {}) {
    int in[2], out[2], err[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::vector<std::string> words{ZARVO_SIGNAL_CHILD,
                                   mode == SignalMode::Show ? "show" : "display-mode"};
    for (int n : ignored) words.push_back(std::to_string(n));
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    const int spawned =
        posix_spawn(&child, ZARVO_SIGNAL_CHILD, &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    ASSERT_EQ(spawned, 0) << std::strerror(spawned);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndBoundMs);
    std::string errors;
    char ready = 0;
    pollfd readable{out[0], POLLIN, 0};
    const bool started = poll(&readable, 1, kEndBoundMs) == 1 && read(out[0], &ready, 1) == 1;
    close(out[0]);
    bool ended = false;
    if (started && ready == kChildReady) {
        kill(child, number);
        if (expected == End::LivesOn) close(in[1]);
        ended = ReadAll(err[0], errors, deadline);
    }
    if (!ended) kill(child, SIGKILL);
    if (expected != End::LivesOn) close(in[1]);
    close(err[0]);
    int status = 0;
    waitpid(child, &status, 0);

    ASSERT_EQ(ready, kChildReady) << "the child did not start";
    ASSERT_TRUE(ended) << "no end within " << kEndBoundMs << " ms: expected it "
                       << Said(expected);
    switch (expected) {
        case End::Closes:
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kHeardClose) << status;
            EXPECT_EQ(errors, "");
            break;
        case End::DiesOfSigterm:
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
            EXPECT_EQ(errors, "hushed\n");
            break;
        case End::LivesOn:
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kLivedOn) << status;
            EXPECT_EQ(errors, "");
            break;
    }
}

TEST(Signals, EachEndsTheShowOrADisplayModeAsDocumented) {
    // As host/signals.h sets out: the show closes (its close sequence, as for
    // a key), a display mode dies of SIGTERM, whichever ending signal comes;
    // only SIGPIPE changes nothing.
    struct Row {
        int number;
        const char* name;
        End show, displayMode;
    };
    using enum End;
    const Row rows[] = {
        {SIGTERM, "SIGTERM", Closes, DiesOfSigterm},     {SIGINT, "SIGINT", Closes, DiesOfSigterm},
        {SIGHUP, "SIGHUP", Closes, DiesOfSigterm},       {SIGQUIT, "SIGQUIT", Closes, DiesOfSigterm},
        {SIGUSR1, "SIGUSR1", Closes, DiesOfSigterm},     {SIGUSR2, "SIGUSR2", Closes, DiesOfSigterm},
        {SIGALRM, "SIGALRM", Closes, DiesOfSigterm},     {SIGVTALRM, "SIGVTALRM", Closes, DiesOfSigterm},
        {SIGPROF, "SIGPROF", Closes, DiesOfSigterm},     {SIGIO, "SIGIO", Closes, DiesOfSigterm},
        {SIGPWR, "SIGPWR", Closes, DiesOfSigterm},       {SIGXCPU, "SIGXCPU", Closes, DiesOfSigterm},
        {SIGPIPE, "SIGPIPE", LivesOn, LivesOn},
    };
    for (const Row& row : rows) {
        for (const SignalMode mode : {SignalMode::Show, SignalMode::DisplayMode}) {
            const End expected = mode == SignalMode::Show ? row.show : row.displayMode;
            SCOPED_TRACE(std::string(row.name) +
                         (mode == SignalMode::Show ? " to the show: " : " to a display mode: ") +
                         Said(expected));
            SendAndSee(row.number, mode, expected);
        }
    }
}

TEST(Signals, ASignalIgnoredAtTheStartStaysIgnored) {
    // As under nohup.
    for (const SignalMode mode : {SignalMode::Show, SignalMode::DisplayMode}) {
        SCOPED_TRACE(mode == SignalMode::Show ? "the show" : "a display mode");
        SendAndSee(SIGHUP, mode, End::LivesOn, {SIGHUP});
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
}  // namespace zarvo::testing
