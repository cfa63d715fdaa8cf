#include "host/sdl/single_copy_lock.h"

#include <unistd.h>

#include "host/sdl/locks.h"

namespace zarvo {

SingleCopyLock::~SingleCopyLock() {
    if (fd_ >= 0) close(fd_);
}

bool SingleCopyLock::OtherCopyRunning() {
    if (fd_ >= 0) return false;
    // Held for the life of the process; the kernel lets go when it ends.
    return TakeLock("zarvo.lock", fd_) == LockTaken::Elsewhere;
}

}  // namespace zarvo
