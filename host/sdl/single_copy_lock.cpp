#include "host/sdl/single_copy_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace zarvo {

namespace {

// A folder only this user can write in, for the lock; "" when there is none.
std::string PrivateFolder() {
    const uid_t uid = getuid();
    const auto usable = [uid](const std::string& dir, bool followLinks) {
        struct stat info {};
        const int got = followLinks ? stat(dir.c_str(), &info) : lstat(dir.c_str(), &info);
        return got == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid &&
               (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 && access(dir.c_str(), W_OK | X_OK) == 0;
    };
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && usable(runtime, true)) return runtime;
    const std::string dir = "/tmp/zarvo-" + std::to_string(uid);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return "";
    return usable(dir, false) ? dir : "";
}

}  // namespace

SingleCopyLock::~SingleCopyLock() {
    if (fd_ >= 0) close(fd_);
}

bool SingleCopyLock::OtherCopyRunning() {
    if (fd_ >= 0) return false;
    const std::string folder = PrivateFolder();
    if (folder.empty()) return false;
    const std::string path = folder + "/zarvo.lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        close(fd);
        return held;
    }
    // Held for the life of the process; the kernel lets go when it ends.
    fd_ = fd;
    return false;
}

}  // namespace zarvo
