#include "host/desktop/sigterm_death.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

#include "host/ending.h"

namespace zarvo {

void DieOfSigterm(void (*first)()) {
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    // Blocked here and in every thread started from here on, SIGTERM stays
    // pending until the watcher below takes it: no handler runs for it.
    pthread_sigmask(SIG_BLOCK, &terminate, nullptr);
    std::thread([terminate, first] {
        int number = 0;
        while (sigwait(&terminate, &number) != 0) {
        }
        if (first != nullptr) first();
        EndNow();
        signal(SIGTERM, SIG_DFL);
        pthread_sigmask(SIG_UNBLOCK, &terminate, nullptr);
        raise(SIGTERM);  // on this thread, where it is not blocked: the default action
    }).detach();
}

}  // namespace zarvo
