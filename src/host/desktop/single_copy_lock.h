// The single-copy lock: one show per user on each display, a lock file of
// the display in this user's lock folder (see locks.h), which no other user
// can reach: a second copy of the same user finds it held and ends quietly.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "host/desktop/locks.h"

namespace zarvo {

// The lock can be had neither way: no folder of this user's own for it, or
// its file cannot be made or locked there. One line for stderr (no newline),
// and the program ends without showing anything, with status
// LockRefusedStatus.
class LockRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
inline constexpr int LockRefusedStatus = 3;

class SingleCopyLock {
public:
    // Takes the lock of the display: true when it is now held here (or
    // already was), false when another copy of this user holds it. Throws
    // LockRefused when it can be had neither way.
    bool Take(std::string_view display);
    bool Held() const { return lock_.Held(); }

private:
    FileLock lock_;
};

}  // namespace zarvo
