#include "host/ending.h"

#include <mutex>

namespace zarvo {

namespace {

std::mutex& Held() {
    static std::mutex held;
    return held;
}

}  // namespace

EndingHeldOff::EndingHeldOff() { Held().lock(); }

EndingHeldOff::~EndingHeldOff() { Held().unlock(); }

void EndNow() {
    // Never let go: the process ends while this is held.
    Held().lock();
}

}  // namespace zarvo
