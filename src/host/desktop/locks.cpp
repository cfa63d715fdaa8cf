#include "host/desktop/locks.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <limits.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include "host/unique_fd.h"

namespace zarvo {

namespace {

constexpr std::string_view kWaylandPrefix = "wayland:";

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

// Text safe in a file name and easy to read: letters, digits and ".-_" as
// they are, every other byte as %XX.
void AppendEscaped(std::string& to, std::string_view text) {
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '.' || c == '-' || c == '_') {
            to += ch;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned>(c));
            to += escaped;
        }
    }
}

// 64-bit FNV-1a: the names hashed are this user's own displays, so only
// chance collisions matter.
std::uint64_t Hash(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return hash;
}

// What tells this machine from others that share a home: its machine id,
// else its host name.
std::string MachineFolder() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream file(path);
        std::string id;
        if (std::getline(file, id) && !id.empty()) {
            std::string name = "machine-";
            AppendEscaped(name, id);
            return name;
        }
    }
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::string name = "host-";
    AppendEscaped(name, host);
    return name;
}

std::string HomeFromUserDatabase(uid_t uid) {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    while (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    return found != nullptr && found->pw_dir != nullptr ? found->pw_dir : "";
}

std::string FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // A relative path would be another folder in every working directory.
    return value != nullptr && value[0] == '/' ? value : "";
}

// Why the folder open at fd may not hold locks, or nullptr. The last folder
// must be closed to everyone else: no one else may open a lock file in it,
// whatever the file's own mode.
const char* Unsafe(int fd, bool last) {
    struct stat st{};
    if (fstat(fd, &st) != 0) return std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return "not a folder";
    if (st.st_uid != geteuid()) return "not this user's";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "others may write in it";
    if (last && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) return "others may open it";
    return nullptr;
}

struct OpenFolder {
    UniqueFd Fd;
    std::string Path;
};

// The place's folder, opened and checked; no Fd, and why after the Path,
// otherwise.
OpenFolder Open(const LockPlace& place) {
    OpenFolder folder{UniqueFd(open(place.Base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
                      place.Base};
    // Each folder may be reached through a link (a home often is, and a
    // ~/.cache): what it leads to is checked, and a link in a folder that no
    // one else may write in is this user's own. The lock file is never one.
    const char* why =
        !folder.Fd ? std::strerror(errno) : Unsafe(folder.Fd.Get(), place.Within.empty());
    for (std::size_t i = 0; why == nullptr && i < place.Within.size(); ++i) {
        const std::string& name = place.Within[i];
        folder.Path += "/" + name;
        if (mkdirat(folder.Fd.Get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
            why = std::strerror(errno);
            break;
        }
        UniqueFd inner(openat(folder.Fd.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const int error = errno;
        folder.Fd = std::move(inner);
        why = !folder.Fd ? std::strerror(error)
                         : Unsafe(folder.Fd.Get(), i + 1 == place.Within.size());
    }
    if (why != nullptr) {
        folder.Fd.Reset();
        folder.Path += std::string(": ") + why;
    }
    return folder;
}

OpenFolder OpenFirst(const std::vector<LockPlace>& places) {
    std::string tried;
    for (const LockPlace& place : places) {
        OpenFolder folder = Open(place);
        if (folder.Fd) return folder;
        // $HOME is often the home the user database names: said once.
        if (tried.find(folder.Path) == std::string::npos) {
            tried += (tried.empty() ? "" : "; ") + folder.Path;
        }
    }
    throw LockUnavailable("no folder of this user's own to keep it in (" + tried + ")");
}

// The lock file of that name in folder, opened and seen to be a file (held
// says which): never through a link, and without waiting should a FIFO have
// been put there. Throws LockUnavailable, naming path, when it cannot be.
UniqueFd OpenLockFile(int folder, const std::string& name, const std::string& path,
                      struct stat& held) {
    UniqueFd fd(openat(folder, name.c_str(),
                       O_RDONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!fd) throw LockUnavailable(path + ": " + std::strerror(errno));
    if (fstat(fd.Get(), &held) != 0 || !S_ISREG(held.st_mode))
        throw LockUnavailable(path + ": not a file");
    return fd;
}

// Locks the file open at fd without waiting: false when another holder has
// it. Throws LockUnavailable, naming path, when it cannot be locked at all.
bool LockNow(int fd, const std::string& path) {
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return false;
        if (errno != EINTR) throw LockUnavailable(path + ": " + std::strerror(errno));
    }
    return true;
}

// Whether the name still leads to the file held: the holder before removes
// it as it lets go (see ~FileLock), maybe between the open and the lock.
bool StillNamed(int folder, const std::string& name, const struct stat& held) {
    struct stat named {};
    return fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

}  // namespace

std::string WaylandLockDisplay(std::string_view waylandDisplay) {
    std::string path(waylandDisplay);
    if (path.empty() || path[0] != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        path = std::string(runtime != nullptr ? runtime : "") + "/" + path;
    }
    // The socket itself, not the way to it: links of either kind and other
    // spellings of the path lead to the same inode.
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) return std::string(kWaylandPrefix) + path;
    return std::string(kWaylandPrefix) + std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino);
}

std::string HandedWaylandLockDisplay(int fd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.pid > 0) {
        std::string key = std::string(kWaylandPrefix) + "peer-" + std::to_string(peer.pid);
        // Its start in clock ticks since boot, the 22nd field, after the
        // name in brackets that may hold anything: a process id used again
        // later is another process.
        std::ifstream stat("/proc/" + std::to_string(peer.pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t name = text.rfind(')');
        if (name != std::string::npos) {
            std::istringstream fields(text.substr(name + 1));
            std::string field;
            for (int i = 3; i <= 22 && fields >> field; ++i) {
                if (i == 22) key += "-" + field;
            }
        }
        return key;
    }
    struct stat st{};
    fstat(fd, &st);
    return std::string(kWaylandPrefix) + "socket-" + std::to_string(st.st_dev) + "-" +
           std::to_string(st.st_ino);
}

bool IsWaylandLockDisplay(std::string_view display) { return display.starts_with(kWaylandPrefix); }

std::string DisplayKey(std::string_view display) {
    std::string key;
    if (IsWaylandLockDisplay(display)) {
        key = "wayland-";
        AppendEscaped(key, display.substr(kWaylandPrefix.size()));
        return key;
    }
    std::string_view host, number = display;
    const std::size_t colon = display.rfind(':');
    if (colon != std::string_view::npos) {
        host = display.substr(0, colon);
        number = display.substr(colon + 1);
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
        number.remove_prefix(std::min(number.find_first_not_of('0'), number.size() - 1));
    }
    AppendEscaped(key, host);
    key += ':';
    AppendEscaped(key, number);
    return key;
}

std::string LockFileName(std::string_view kind, std::string_view display) {
    std::string name = std::string(kind) + "-" + DisplayKey(display);
    if (name.size() <= NAME_MAX) return name;
    // The start kept as it was, to be read; the whole told apart by its hash.
    char hash[24];
    std::snprintf(hash, sizeof hash, "-%016llx", static_cast<unsigned long long>(Hash(name)));
    name.resize(NAME_MAX - std::strlen(hash));
    return name + hash;
}

std::vector<LockPlace> LockPlaces(uid_t uid) {
    std::vector<LockPlace> places;
    const std::vector<std::string> inRuntime = {"zarvo"};
    const std::vector<std::string> inHome = {".cache", "zarvo", MachineFolder()};
    places.push_back({"/run/user/" + std::to_string(uid), inRuntime});
    if (std::string home = HomeFromUserDatabase(uid); !home.empty()) places.push_back({home, inHome});
    if (std::string runtime = FromEnvironment("XDG_RUNTIME_DIR"); !runtime.empty()) {
        places.push_back({runtime, inRuntime});
    }
    if (std::string home = FromEnvironment("HOME"); !home.empty()) places.push_back({home, inHome});
    return places;
}

FileLock::~FileLock() {
    // Removed while still held: a start that opened it meanwhile finds,
    // once it has the lock, that the name leads elsewhere, and tries again.
    if (fd_) unlinkat(folder_.Get(), name_.c_str(), 0);
}

bool FileLock::Take(const std::vector<LockPlace>& places, const std::string& name) {
    if (fd_) return true;
    OpenFolder folder = OpenFirst(places);
    const std::string path = folder.Path + "/" + name;
    // The holder removes the file as it ends: a file opened just before
    // then is one no one will look for again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        struct stat held{};
        UniqueFd fd = OpenLockFile(folder.Fd.Get(), name, path, held);
        if (!LockNow(fd.Get(), path)) return false;
        if (StillNamed(folder.Fd.Get(), name, held)) {
            folder_ = std::move(folder.Fd);
            fd_ = std::move(fd);
            name_ = name;
            path_ = path;
            return true;
        }
    }
    throw LockUnavailable(path + ": replaced every time it was locked");
}

bool DisplaySoundLock::Mine(std::string_view display) {
    // Held already: no folder to look for again at each show's start.
    if (lock_.Held()) return true;
    try {
        return lock_.Take(LockPlaces(geteuid()), LockFileName("sound", display));
    } catch (const LockUnavailable&) {
        return false;
    }
}

}  // namespace zarvo
