// A descriptor with one owner, closed when the owner lets it go: every
// descriptor the program opens is held by one of these from the moment it is
// made, so no way out of a function leaves one open.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace zarvo {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // No longer owned: the caller (or whatever it is handed to) closes it.
    int Release() { return std::exchange(fd_, -1); }
    // Closes what was held and holds fd instead.
    void Reset(int fd = -1) {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// Both ends of a pipe made with pipe2's flags, or neither where it fails.
struct PipeEnds {
    UniqueFd Read;
    UniqueFd Write;
};
inline PipeEnds OpenPipe(int flags) {
    int ends[2];
    if (pipe2(ends, flags) != 0) return {};
    return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

}  // namespace zarvo
