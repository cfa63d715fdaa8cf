/* Preloaded into the program for a test: the first shmat() it makes is
 * followed, before it returns, by the ending signal the test names in
 * ZARVO_TEST_SIGNAL, sent to the program, and, with ZARVO_TEST_STOP_PID set,
 * by SIGSTOP to that process (the X server, which then answers nothing more).
 * It then waits a moment, so that whatever the signal does happens while the
 * program is between making its shared memory and going on. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/shm.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

void *shmat(int id, const void *address, int flags) {
    static int done;
    void *(*real)(int, const void *, int) = (void *(*)(int, const void *, int))dlsym(RTLD_NEXT, "shmat");
    void *attached = real(id, address, flags);
    if (!done) {
        done = 1;
        const char *stop = getenv("ZARVO_TEST_STOP_PID");
        const char *number = getenv("ZARVO_TEST_SIGNAL");
        if (stop != NULL) kill((pid_t)atoi(stop), SIGSTOP);
        if (number != NULL) kill(getpid(), atoi(number));
        struct timespec moment = {0, 300 * 1000 * 1000};
        nanosleep(&moment, NULL);
    }
    return attached;
}
