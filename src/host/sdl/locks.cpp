/*
 * Keeps one process per user and display in charge of the sound, using a name in Linux's abstract
 * socket namespace. LockName builds the name, AbstractAddress wraps it for the kernel, and
 * DisplaySoundLock binds a socket to it; a second bind fails while the first socket is open.
 * Closing the descriptor, or the process ending, frees the name, and no file is left behind.
 */
#include "host/sdl/locks.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace zarvo {

// For user 1000, "unix:0.1" and ":0" with kind "sound" both give "zarvo-sound-1000-:0": a
// display's screens share one lock.
std::string LockName(uid_t uid, std::string_view display, std::string_view kind) {
    std::string_view host, number = display;
    const std::size_t colon = display.rfind(':');
    if (colon != std::string_view::npos) {
        host = display.substr(0, colon);
        number = display.substr(colon + 1);
        const std::size_t dot = number.find('.');
        if (dot != std::string_view::npos) number = number.substr(0, dot);
        if (host == "unix") host = {};
    }
    std::string name = "zarvo-";
    if (!kind.empty()) name.append(kind).append("-");
    name += std::to_string(uid) + "-";
    const auto append = [&name](std::string_view text) {
        for (const char ch : text) {
            const auto c = static_cast<unsigned char>(ch);
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '.' || c == '-' || c == '_') {
                name += ch;
            } else {
                char escaped[4];
                std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned>(c));
                name += escaped;
            }
        }
    };
    append(host);
    name += ':';
    append(number);
    constexpr std::size_t Longest = sizeof(sockaddr_un::sun_path) - 1;
    if (name.size() > Longest) name.resize(Longest);
    return name;
}

AbstractAddress::AbstractAddress(std::string_view name) {
    un.sun_family = AF_UNIX;
    const std::size_t size = std::min(name.size(), sizeof un.sun_path - 1);
    // sun_path[0] stays NUL: the abstract namespace.
    std::memcpy(un.sun_path + 1, name.data(), size);
    // Every byte within the length belongs to an abstract name, trailing zeros too, so only the
    // bytes used are counted.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + size);
}

DisplaySoundLock::~DisplaySoundLock() {
    if (fd_ >= 0) close(fd_);
}

bool DisplaySoundLock::Mine(std::string_view display) {
    // Once held, the answer stays true whatever display is passed.
    if (fd_ >= 0) return true;
    const AbstractAddress address(LockName(getuid(), display, "sound"));
    // Close-on-exec keeps a program started from here from inheriting the socket and holding the
    // lock on.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Bound, never listening: the name alone is the lock.
    if (bind(fd, address.Get(), address.length) != 0) {
        close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

}  // namespace zarvo
