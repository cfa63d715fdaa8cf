// The single-copy lock: one show per user on each X display. It is a UNIX
// socket in the abstract namespace, named after the user and the display, so
// it involves no file at all: no folder another user could make first, no
// link to be followed, and every start of the user on that display finds the
// same name, whatever its environment says. Another user can bind the name
// first; the holder's credentials tell that apart from a copy of ours, and
// then the lock is refused rather than gone without.
#pragma once

#include <sys/types.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

namespace zarvo {

// The lock cannot be had safely: one line for stderr (no newline), and the
// program ends without showing anything, with status LockRefusedStatus.
class LockRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
inline constexpr int LockRefusedStatus = 3;

// The abstract socket's name, without its leading NUL: "zarvo-UID-HOST:N",
// where HOST:N is the display without its screen number, "unix" left out as
// "" is, so that ":0", ":0.1" and "unix:0" share one lock ("localhost:0", over
// TCP, may be another server and has its own). In HOST and N, bytes other than
// letters, digits and ".-_" are written as %XX; the name is cut to fit a
// socket address.
std::string LockName(uid_t uid, std::string_view display);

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
