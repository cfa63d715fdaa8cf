#include "host/detach.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace zarvo {

namespace {

int shownFd = -1;

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

int StatusOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

}  // namespace

void SetShownFd(int fd) { shownFd = fd; }

bool ShownAwaited() { return shownFd >= 0; }

void SayShown() {
    if (shownFd < 0) return;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(shownFd, &byte, 1);
    close(shownFd);
    shownFd = -1;
}

void ForgetShown() {
    if (shownFd >= 0) close(shownFd);
    shownFd = -1;
}

int AwaitShown(int readFd, pid_t child, double seconds) {
    const double until = Now() + seconds;
    for (;;) {
        const double left = until - Now();
        if (left <= 0) break;
        pollfd in{readFd, POLLIN, 0};
        const int ready = poll(&in, 1, static_cast<int>(left * 1000) + 1);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        char byte = 0;
        const ssize_t got = read(readFd, &byte, 1);
        if (got == 1) return 0;
        if (got < 0 && errno == EINTR) continue;
        // The pipe closed with nothing said: the child ended (or closed it
        // ending); its status is the command's.
        int status = 0;
        if (waitpid(child, &status, 0) == child) return StatusOf(status);
        return 1;
    }
    std::fprintf(stderr, "zarvo: the show did not come up within %g s\n", seconds);
    kill(child, SIGTERM);
    return 1;
}

void Detach(double seconds) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    const pid_t child = fork();
    if (child < 0) {
        close(ends[0]);
        close(ends[1]);
        return;
    }
    if (child == 0) {
        close(ends[0]);
        // Its own session: the terminal or idle tool that started it going
        // takes nothing of it along.
        setsid();
        SetShownFd(ends[1]);
        return;
    }
    close(ends[1]);
    std::exit(AwaitShown(ends[0], child, seconds));
}

}  // namespace zarvo
