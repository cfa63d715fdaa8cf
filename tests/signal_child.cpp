// A process that takes its signals as the program does, for the signal tests
// to send them from outside as a screen saver or a terminal would:
//   zarvo_signal_child show|display-mode [number...]
// The numbers are ignored before the signals are installed, as nohup leaves
// SIGHUP. Once they are in place it writes kChildReady and waits: it ends
// with kHeardClose when a close request comes, and with kLivedOn when its
// standard input closes and nothing has come; a display mode dies of SIGTERM,
// "hushed" written to standard error first.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string_view>

#include "host/signals.h"
#include "tests/signal_child.h"

namespace {

std::atomic<bool> dying{false};

void Hush() {
    dying = true;
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, "hushed\n", 7);
}

// A SIGTERM on its way to the display mode's own thread: taken there, or not yet.
bool SigtermUnderway() {
    sigset_t pending;
    sigpending(&pending);
    return dying || sigismember(&pending, SIGTERM) == 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zarvo;
    if (argc < 2) return 2;
    const SignalMode mode =
        std::string_view(argv[1]) == "show" ? SignalMode::Show : SignalMode::DisplayMode;
    for (int i = 2; i < argc; ++i) signal(std::atoi(argv[i]), SIG_IGN);
    InstallSignals(mode, Hush);
    const char ready = testing::kChildReady;
    if (write(STDOUT_FILENO, &ready, 1) != 1) return 2;
    for (;;) {
        pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {CloseRequestFd(), POLLIN, 0}};
        poll(watched, CloseRequestFd() >= 0 ? 2 : 1, -1);
        // A signal sent before the input closed has been handled by now: this
        // thread blocks none but SIGTERM, and a handler runs before poll returns.
        if (TakeCloseRequest()) _exit(testing::kHeardClose);
        if (watched[0].revents == 0) continue;
        if (SigtermUnderway()) {
            for (;;) pause();
        }
        _exit(testing::kLivedOn);
    }
}
