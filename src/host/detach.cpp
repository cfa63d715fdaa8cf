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
#include <utility>

#include "host/steady_clock.h"

namespace zarvo {

namespace {

UniqueFd shownFd;

int StatusOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

}  // namespace

void SetShownFd(UniqueFd fd) { shownFd = std::move(fd); }

bool ShownAwaited() { return static_cast<bool>(shownFd); }

void SayShown() {
    if (!shownFd) return;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(shownFd.Get(), &byte, 1);
    shownFd.Reset();
}

void ForgetShown() { shownFd.Reset(); }

int AwaitShown(int readFd, pid_t child, double seconds) {
    const double until = SteadyNow() + seconds;
    for (;;) {
        const double left = until - SteadyNow();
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
    PipeEnds ends = OpenPipe(O_CLOEXEC);
    if (!ends.Read) return;
    const pid_t child = fork();
    if (child < 0) return;
    if (child == 0) {
        ends.Read.Reset();
        // Its own session: the terminal or idle tool that started it going
        // takes nothing of it along.
        setsid();
        SetShownFd(std::move(ends.Write));
        return;
    }
    // The child's the only write end left: its end closes the pipe.
    ends.Write.Reset();
    std::exit(AwaitShown(ends.Read.Get(), child, seconds));
}

}  // namespace zarvo
