/*
 * Takes advisory locks on files in a private folder. TakeLock gets the folder from PrivateFolder,
 * opens the named file there and locks it, and DisplaySoundLock keeps the resulting descriptor
 * until it is destroyed. The lock lives in the open descriptor, not in the file's existence, so a
 * file left behind blocks nobody.
 */
#include "host/sdl/locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace zarvo {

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
    // A folder left by an earlier run is fine, but another user may have made that name in /tmp,
    // so its owner and mode are checked next, without following a link.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return "";
    return usable(dir, false) ? dir : "";
}

LockTaken TakeLock(const std::string& name, int& fd) {
    fd = -1;
    const std::string folder = PrivateFolder();
    if (folder.empty()) return LockTaken::Nowhere;
    const std::string path = folder + "/" + name;
    // Close-on-exec matters because a program started from here would otherwise inherit the
    // descriptor and keep the lock alive.
    const int file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0) return LockTaken::Nowhere;
    if (flock(file, LOCK_EX | LOCK_NB) != 0) {
        // Read before close, which may change errno.
        const bool held = errno == EWOULDBLOCK;
        close(file);
        return held ? LockTaken::Elsewhere : LockTaken::Nowhere;
    }
    fd = file;
    return LockTaken::Now;
}

std::string DisplayLockName(const std::string& display) {
    std::string name = display;
    // "host:number.screen": the screen goes, when it is digits after a dot.
    const auto colon = name.rfind(':');
    const auto dot = name.rfind('.');
    // ":0.1" loses ".1" and ends as "_0", while "my.host:0" keeps its dot, which stands before the
    // colon.
    if (colon != std::string::npos && dot != std::string::npos && dot > colon + 1 &&
        dot + 1 < name.size() &&
        name.find_first_not_of("0123456789", dot + 1) == std::string::npos) {
        name.erase(dot);
    }
    for (char& c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '-' && c != '.') c = '_';
    }
    return name;
}

DisplaySoundLock::~DisplaySoundLock() {
    if (fd_ >= 0) close(fd_);
}

bool DisplaySoundLock::Mine() {
    // Opening the file again would make flock conflict with this process's own lock and report it
    // as Elsewhere.
    if (fd_ >= 0) return true;
    const char* display = std::getenv("DISPLAY");
    const std::string name =
        "zarvo-sound-" + DisplayLockName(display != nullptr ? display : "") + ".lock";
    return TakeLock(name, fd_) != LockTaken::Elsewhere;
}

}  // namespace zarvo
