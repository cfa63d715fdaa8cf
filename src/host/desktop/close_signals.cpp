#include "host/desktop/close_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace zarvo {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};

volatile sig_atomic_t heard = 0;
// Pipes for the process, never closed: a handler running on another thread
// as a host goes away still writes where it should. One for the waits of the
// show's thread, one for a watcher on a thread of its own.
int readEnd = -1, writeEnd = -1;
int watchReadEnd = -1, watchWriteEnd = -1;

void Heard(int) {
    const int saved = errno;
    heard = 1;
    const char byte = 1;
    // Non-blocking: a full pipe already says what this would.
    [[maybe_unused]] ssize_t written = write(writeEnd, &byte, 1);
    written = write(watchWriteEnd, &byte, 1);
    errno = saved;
}

}  // namespace

void CatchIfDefault(int number, void (*handler)(int)) {
    struct sigaction now {};
    if (sigaction(number, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) return;
    struct sigaction take {};
    take.sa_handler = handler;
    take.sa_flags = SA_RESTART;
    sigemptyset(&take.sa_mask);
    sigaction(number, &take, nullptr);
}

CloseSignals::CloseSignals() {
    int ends[2];
    if (readEnd < 0 && pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        readEnd = ends[0];
        writeEnd = ends[1];
    }
    if (watchReadEnd < 0 && pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        watchReadEnd = ends[0];
        watchWriteEnd = ends[1];
    }
    read_ = readEnd;
    watchRead_ = watchReadEnd;
    for (const int number : kSignals) CatchIfDefault(number, Heard);
}

CloseSignals::~CloseSignals() {
    for (const int number : kSignals) {
        struct sigaction now {};
        if (sigaction(number, nullptr, &now) == 0 && now.sa_handler == Heard) {
            signal(number, SIG_DFL);
        }
    }
}

bool CloseSignals::Take() {
    if (heard == 0) return false;
    heard = 0;
    char bytes[64];
    while (read(read_, bytes, sizeof bytes) > 0) {
    }
    return true;
}

}  // namespace zarvo
