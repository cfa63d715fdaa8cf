// One copy of the standalone show per user: a lock held for the life of the
// process in a folder only this user can write in.
#pragma once

namespace zarvo {

class SingleCopyLock {
public:
    SingleCopyLock() = default;
    ~SingleCopyLock();
    SingleCopyLock(const SingleCopyLock&) = delete;
    SingleCopyLock& operator=(const SingleCopyLock&) = delete;

    // True when another copy holds the lock; takes it otherwise. Without a
    // private place to lock in, nothing can be told: false.
    bool OtherCopyRunning();

private:
    int fd_ = -1;
};

}  // namespace zarvo
