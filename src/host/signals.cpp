#include "host/signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

namespace zarvo {

namespace {

enum class SignalAction { Close, DieOfSigterm, AsSigterm, Ignore };
using enum SignalAction;

struct SignalRule {
    int Number;
    SignalAction Show;
    SignalAction DisplayMode;
};

// The table of signals.h, row by row.
constexpr SignalRule kSignalTable[] = {
    {SIGTERM, Close, DieOfSigterm},  {SIGINT, Close, AsSigterm},
    {SIGHUP, AsSigterm, AsSigterm},  {SIGQUIT, AsSigterm, AsSigterm},
    {SIGUSR1, AsSigterm, AsSigterm}, {SIGUSR2, AsSigterm, AsSigterm},
    {SIGALRM, AsSigterm, AsSigterm}, {SIGVTALRM, AsSigterm, AsSigterm},
    {SIGPROF, AsSigterm, AsSigterm}, {SIGIO, AsSigterm, AsSigterm},
    {SIGPWR, AsSigterm, AsSigterm},  {SIGXCPU, AsSigterm, AsSigterm},
    {SIGPIPE, Ignore, Ignore},
};

// What the handlers share. The pipes are made once and closed only where
// ForgetSignals lets go of them, so not held by a UniqueFd, whose destructor
// would close them as the program ends: a handler running on another thread
// then still writes where it should. One for the waits of the show's
// thread, one for a watcher.
volatile sig_atomic_t heard = 0;
int readEnd = -1, writeEnd = -1;
int watchReadEnd = -1, watchWriteEnd = -1;
std::atomic<bool> hushed{false};

std::mutex& EndingHold() {
    static std::mutex held;
    return held;
}

void HeardClose(int) {
    const int saved = errno;
    heard = 1;
    const char byte = 1;
    // Non-blocking: a full pipe already says what this would.
    [[maybe_unused]] ssize_t written = write(writeEnd, &byte, 1);
    written = write(watchWriteEnd, &byte, 1);
    errno = saved;
}

// Sent to the process, not raised on this thread: a display mode takes
// SIGTERM on a thread of its own, with the signal blocked everywhere else.
void PassAsSigterm(int) { kill(getpid(), SIGTERM); }

void OpenPipe(int& read, int& write) {
    int ends[2];
    if (read < 0 && pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        read = ends[0];
        write = ends[1];
    }
}

// Has handler take the signal, unless something other than its default was
// set before (an ignored one stays ignored).
void TakeIfDefault(int number, void (*handler)(int)) {
    struct sigaction now {};
    if (sigaction(number, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) return;
    struct sigaction take {};
    take.sa_handler = handler;
    take.sa_flags = SA_RESTART;
    sigemptyset(&take.sa_mask);
    sigaction(number, &take, nullptr);
}

// From now on SIGTERM, whenever it comes, runs hush on a thread of its own
// and then kills the process with the signal's default action.
void DieOfSigtermOnAThreadOfItsOwn(void (*hush)()) {
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    // Blocked here and in every thread started from here on, SIGTERM stays
    // pending until the watcher below takes it: no handler runs for it.
    pthread_sigmask(SIG_BLOCK, &terminate, nullptr);
    std::thread([terminate, hush] {
        int number = 0;
        while (sigwait(&terminate, &number) != 0) {
        }
        if (hush != nullptr) hush();
        EndNow();
        signal(SIGTERM, SIG_DFL);
        pthread_sigmask(SIG_UNBLOCK, &terminate, nullptr);
        raise(SIGTERM);  // on this thread, where it is not blocked: the default action
    }).detach();
}

}  // namespace

void InstallSignals(SignalMode mode, void (*hush)()) {
    bool dies = false;
    for (const SignalRule& rule : kSignalTable) {
        switch (mode == SignalMode::Show ? rule.Show : rule.DisplayMode) {
            case Close:
                OpenPipe(readEnd, writeEnd);
                OpenPipe(watchReadEnd, watchWriteEnd);
                TakeIfDefault(rule.Number, HeardClose);
                break;
            case AsSigterm:
                TakeIfDefault(rule.Number, PassAsSigterm);
                break;
            case Ignore:
                TakeIfDefault(rule.Number, SIG_IGN);
                break;
            case DieOfSigterm:
                dies = true;
                break;
        }
    }
    if (dies) DieOfSigtermOnAThreadOfItsOwn(hush);
}

void UninstallSignals() {
    for (const SignalRule& rule : kSignalTable) {
        struct sigaction now {};
        if (sigaction(rule.Number, nullptr, &now) != 0) continue;
        if (now.sa_handler == HeardClose || now.sa_handler == PassAsSigterm ||
            (rule.Number == SIGPIPE && now.sa_handler == SIG_IGN)) {
            signal(rule.Number, SIG_DFL);
        }
    }
}

void ForgetSignals() {
    UninstallSignals();
    for (int* end : {&readEnd, &writeEnd, &watchReadEnd, &watchWriteEnd}) {
        if (*end >= 0) close(*end);
        *end = -1;
    }
    heard = 0;
}

int CloseRequestFd() { return readEnd; }
int CloseWatchFd() { return watchReadEnd; }

bool TakeCloseRequest() {
    if (heard == 0) return false;
    heard = 0;
    char bytes[64];
    while (read(readEnd, bytes, sizeof bytes) > 0) {
    }
    return true;
}

void HushSound() { hushed.store(true, std::memory_order_relaxed); }

bool SoundHushed() { return hushed.load(std::memory_order_relaxed); }

EndingHeldOff::EndingHeldOff() { EndingHold().lock(); }

EndingHeldOff::~EndingHeldOff() { EndingHold().unlock(); }

void EndNow() {
    // Never let go: the process ends while this is held.
    EndingHold().lock();
}

}  // namespace zarvo
