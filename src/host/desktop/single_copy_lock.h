// The single-copy lock: one show per user on each display, the socket
// listening so that a second start can ask who holds it. Another user can bind
// the name first; the holder's credentials tell that apart from a copy of
// ours, and then the lock is refused rather than gone without.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "host/desktop/locks.h"

namespace zarvo {

// The lock cannot be had safely: one line for stderr (no newline), and the
// program ends without showing anything, with status LockRefusedStatus.
class LockRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
inline constexpr int LockRefusedStatus = 3;

// The display a Wayland compositor's locks are named after: its socket as a
// path, however $WAYLAND_DISPLAY names it (a name in $XDG_RUNTIME_DIR, or a
// path), the same socket however it was reached (links resolved).
std::string WaylandLockDisplay(std::string_view waylandDisplay);
bool IsWaylandLockDisplay(std::string_view display);

class SingleCopyLock {
public:
    SingleCopyLock() = default;
    ~SingleCopyLock();
    SingleCopyLock(const SingleCopyLock&) = delete;
    SingleCopyLock& operator=(const SingleCopyLock&) = delete;

    // Takes the lock named for the real user and the display: true when it is
    // now held here (or already was), false when a copy of the same user
    // holds it. Throws LockRefused when it is held by another user, or when
    // whoever holds it cannot be told.
    bool Take(std::string_view display);
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    // Accepts and closes whatever connects (second starts asking who holds
    // the lock), so that no number of them fills the queue.
    std::thread answering_;
};

}  // namespace zarvo
