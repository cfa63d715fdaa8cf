/* Preloaded into the program for a test: from ZARVO_TEST_BACK_AFTER seconds
 * after its first reading on, the boot and monotonic clocks read an hour
 * less than they are, as a clock put back would. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <time.h>

int clock_gettime(clockid_t clock, struct timespec *now) {
    static int (*real)(clockid_t, struct timespec *);
    static double first = -1;
    if (real == NULL) real = (int (*)(clockid_t, struct timespec *))dlsym(RTLD_NEXT, "clock_gettime");
    const int result = real(clock, now);
    if (result != 0 || (clock != CLOCK_BOOTTIME && clock != CLOCK_MONOTONIC)) return result;
    const double seconds = (double)now->tv_sec + (double)now->tv_nsec * 1e-9;
    if (first < 0) first = seconds;
    const char *after = getenv("ZARVO_TEST_BACK_AFTER");
    if (after != NULL && seconds - first >= atof(after)) now->tv_sec -= 3600;
    return result;
}
