/*
 * Turns a user, a display and a kind of lock into the name of an abstract Unix socket, and holds
 * the sound lock by keeping a socket bound to that name. Spellings of one display must reduce to
 * one name, or two copies would each get a lock. The kernel frees the name when the socket closes,
 * even if the process dies, so no stale lock is left behind.
 */
#include "host/desktop/locks.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace zarvo {

namespace {

// The casts matter: tolower is undefined for a negative char.
bool SameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Whether HOST names this machine: a connection there reaches the same
// servers as a local one does, the same display number being the same server.
bool ThisMachine(std::string_view host) {
    if (host.empty() || host == "unix" || SameLetters(host, "localhost")) return true;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    const std::string text(host);
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
        if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
        return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
    }
    // The byte held back keeps the name terminated even if gethostname cuts it short.
    char name[256] = {};
    return gethostname(name, sizeof name - 1) == 0 && name[0] != '\0' && SameLetters(host, name);
}

}  // namespace

// For uid 1000 and kind "sound", "localhost:0.0", "unix:0" and ":00" all give
// "zarvo-sound-1000-:0". A display without a colon is taken whole as the number.
std::string LockName(uid_t uid, std::string_view display, std::string_view kind) {
    std::string_view host, number = display;
    // The last colon, since an IPv6 host has colons of its own: "[::1]:0".
    const std::size_t colon = display.rfind(':');
    if (colon != std::string_view::npos) {
        host = display.substr(0, colon);
        number = display.substr(colon + 1);
        // The screen after the dot is dropped, as all screens belong to one server.
        const std::size_t dot = number.find('.');
        if (dot != std::string_view::npos) number = number.substr(0, dot);
        // A transport before the host ("tcp/localhost:0") changes the way there, not the server.
        const std::size_t slash = host.rfind('/');
        if (slash != std::string_view::npos) host = host.substr(slash + 1);
        if (ThisMachine(host)) host = {};
    }
    // The number is read as a number: ":07" is display 7.
    if (!number.empty() &&
        std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // At least one digit stays: "000" becomes "0".
        number.remove_prefix(std::min(number.find_first_not_of('0'), number.size() - 1));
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
                // Holds "%", two hex digits and the NUL. A colon or percent sign inside the host
                // is escaped too, so it can't pass for the separator.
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
    // The same limit as AbstractAddress, which has one byte taken by the leading NUL.
    if (name.size() > Longest) name.resize(Longest);
    return name;
}

AbstractAddress::AbstractAddress(std::string_view name) {
    un.sun_family = AF_UNIX;
    const std::size_t size = std::min(name.size(), sizeof un.sun_path - 1);
    // sun_path[0] stays NUL: the abstract namespace.
    std::memcpy(un.sun_path + 1, name.data(), size);
    // Counts only the bytes used: in an abstract address trailing NULs would be part of the name.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + size);
}

DisplaySoundLock::~DisplaySoundLock() {
    if (fd_ >= 0) close(fd_);
}

// Once held, the lock answers true without looking at display again. Failing to get a socket
// counts as not holding it.
bool DisplaySoundLock::Mine(std::string_view display) {
    if (fd_ >= 0) return true;
    const AbstractAddress address(LockName(getuid(), display, "sound"));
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
