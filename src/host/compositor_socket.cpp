#include "host/compositor_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>

#include "host/quoted.h"
#include "host/steady_clock.h"
#include "host/unique_fd.h"

namespace zarvo {

namespace {

// How often a compositor that takes no connection for now is asked again:
// soon enough that a start hardly waits once it takes one, seldom enough to
// cost nothing meanwhile.
constexpr int kRetryMilliseconds = 10;

std::string ErrorText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

std::string SecondsText(double seconds) {
    char text[32];
    if (seconds == std::floor(seconds)) {
        std::snprintf(text, sizeof text, "%.0f", seconds);
    } else {
        std::snprintf(text, sizeof text, "%.1f", seconds);
    }
    return text;
}

CompositorReach Reached(int fd) { return {CompositorReach::Connected, fd, {}}; }
CompositorReach Absent(std::string why) { return {CompositorReach::Absent, -1, std::move(why)}; }
CompositorReach Failed(std::string why) { return {CompositorReach::Failed, -1, std::move(why)}; }

// A descriptor handed down is taken as libwayland takes it, once it is seen
// to be a connection: anything else would be written to as if it were one,
// and closed at the end (the program's own stderr, say, with the error line
// still to come).
CompositorReach HandedDown(std::string_view value) {
    int fd = -1;
    const char* end = value.data() + value.size();
    const auto [last, error] = std::from_chars(value.data(), end, fd);
    if (error != std::errc() || last != end || fd < 0) {
        return Failed("WAYLAND_SOCKET is " + Quoted(value) + ", not a descriptor's number");
    }
    const std::string named = "WAYLAND_SOCKET names descriptor " + std::to_string(fd);
    if (fd <= STDERR_FILENO) return Failed(named + ", one of the program's standard streams");
    const int flags = fcntl(fd, F_GETFD);
    if (flags < 0) return Failed(named + ", which is not open");
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) {
        return Failed(named + ", which is not a socket");
    }
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
        return Failed(named + ", a socket connected to nothing");
    }
    fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    return Reached(fd);
}

// What a connect that failed says of the compositor there.
CompositorReach Refused(int error, const std::string& shown) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return Absent("no such socket");
        case ECONNREFUSED:
            // A socket left behind by a compositor that has ended.
            return Absent("nothing listens there");
        default:
            return Failed(shown + " cannot be reached: " + ErrorText(error));
    }
}

CompositorReach Listening(const CompositorNames& names, double seconds, int closeFd) {
    const std::string shown = CompositorShown(names);
    std::string path = names.Display;
    if (path[0] != '/') {
        const char* runtime = names.RuntimeDir;
        if (runtime == nullptr || runtime[0] == '\0')
            return Absent("XDG_RUNTIME_DIR, where it would be, is not set");
        if (runtime[0] != '/')
            return Absent("XDG_RUNTIME_DIR, where it would be, is not a path from /");
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // No compositor can listen at a longer path either.
    if (path.size() >= sizeof address.sun_path)
        return Absent("a socket's path cannot be that long");
    std::memcpy(address.sun_path, path.data(), path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);

    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return Failed(shown + " cannot be reached: " + ErrorText(errno));
    const double until = SteadyNow() + seconds;
    for (;;) {
        if (connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), length) == 0) break;
        const int error = errno;
        if (error == EINTR) continue;
        // A local socket's queue of connections is full: the compositor has
        // not taken one for a while.
        if (error != EAGAIN) return Refused(error, shown);
        const double left = until - SteadyNow();
        if (left <= 0)
            return Failed(shown + " did not take the connection within " + SecondsText(seconds) +
                          " s");
        pollfd asked{closeFd, POLLIN, 0};
        const int nap = std::min(kRetryMilliseconds, static_cast<int>(std::ceil(left * 1000)));
        if (poll(&asked, closeFd >= 0 ? 1 : 0, nap) > 0)
            return {CompositorReach::CloseAsked, -1, {}};
    }
    // Blocking from here on, as libwayland's own connection is.
    fcntl(fd.Get(), F_SETFL, fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
    return Reached(fd.Release());
}

}  // namespace

std::string CompositorShown(const CompositorNames& names) {
    if (names.Socket != nullptr && names.Socket[0] != '\0')
        return "the Wayland compositor that WAYLAND_SOCKET hands down";
    return "the Wayland compositor at " + Quoted(names.Display != nullptr ? names.Display : "");
}

CompositorReach ReachCompositor(const CompositorNames& names, double seconds, int closeFd) {
    if (names.Socket != nullptr && names.Socket[0] != '\0') return HandedDown(names.Socket);
    if (names.Display == nullptr || names.Display[0] == '\0')
        return Absent("WAYLAND_DISPLAY is not set");
    return Listening(names, seconds, closeFd);
}

std::string BrokenConnectionWhy(int error) {
    if (error == EPIPE || error == ECONNRESET) return "closed the connection";
    return "could not be spoken to: " + ErrorText(error);
}

std::string ProtocolErrorWhy(const char* interface, std::uint32_t id, std::uint32_t code,
                             std::string_view logged) {
    std::string why = "sent a protocol error: ";
    why += interface != nullptr ? std::string(interface) + "@" + std::to_string(id)
                                : std::string("an object since destroyed");
    why += ", code " + std::to_string(code);
    // libwayland logs "interface@id: error code: message" as it reads one.
    const std::string mark = ": error " + std::to_string(code) + ": ";
    const std::size_t at = logged.find(mark);
    if (at != std::string_view::npos) {
        std::string_view message = logged.substr(at + mark.size());
        if (message.ends_with('\n')) message.remove_suffix(1);
        why += ": " + Quoted(message, 100);
    }
    return why;
}

}  // namespace zarvo
