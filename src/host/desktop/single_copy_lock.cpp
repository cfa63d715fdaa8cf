/*
 * Makes the program single-copy by binding a socket to the name LockName gives for the user and
 * display. Whoever binds it first holds the lock, listening while a thread accepts and drops
 * callers until the destructor runs. A start that finds the name taken connects to it and reads
 * the holder's user id from the kernel: the same user means a copy is running, another user means
 * refusal. Failures that leave the holder unknown are thrown as LockRefused.
 */
#include "host/desktop/single_copy_lock.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

namespace zarvo {
namespace {

std::string Why(const char* what, int error) {
    return std::string("zarvo: cannot take the single-copy lock (") + what +
           "): " + std::strerror(error) + "; not starting";
}

void Nap(long milliseconds) {
    timespec ts{milliseconds / 1000, (milliseconds % 1000) * 1000000};
    nanosleep(&ts, nullptr);
}

constexpr std::string_view kWaylandPrefix = "wayland:";

}  // namespace

std::string WaylandLockDisplay(std::string_view waylandDisplay) {
    std::string path(waylandDisplay);
    if (path.empty() || path[0] != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        // With XDG_RUNTIME_DIR at /run/user/1000, "wayland-0" becomes "/run/user/1000/wayland-0".
        path = std::string(runtime != nullptr ? runtime : "") + "/" + path;
    }
    // realpath fails when nothing exists at the path, and the path then stays as spelt, links
    // unresolved.
    if (char* real = realpath(path.c_str(), nullptr)) {
        path = real;
        std::free(real);
    }
    return std::string(kWaylandPrefix) + path;
}

bool IsWaylandLockDisplay(std::string_view display) { return display.starts_with(kWaylandPrefix); }

SingleCopyLock::~SingleCopyLock() {
    if (fd_ < 0) return;
    // Wakes the blocked accept, which then fails and ends the thread.
    shutdown(fd_, SHUT_RDWR);
    // The thread uses the descriptor by number, so it must end before the close: a number freed
    // earlier could be reused for another file.
    if (answering_.joinable()) answering_.join();
    close(fd_);
}

bool SingleCopyLock::Take(std::string_view display) {
    if (fd_ >= 0) return true;
    const uid_t uid = getuid();
    const std::string name = LockName(uid, display);
    const AbstractAddress address(name);
    const auto* where = address.Get();
    // The holder may be between its bind and its listen, or just ending:
    // asked again for a second before giving up.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) throw LockRefused(Why("socket", errno));
        if (bind(fd, where, address.length) == 0) {
            if (listen(fd, 64) != 0) {
                // Kept before the close, which may overwrite errno.
                const int error = errno;
                close(fd);
                throw LockRefused(Why("listen", error));
            }
            try {
                answering_ = std::thread([fd] {
                    for (;;) {
                        const int peer = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
                        if (peer >= 0) {
                            close(peer);
                        } else if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS ||
                                   errno == ENOMEM) {
                            // The waiting connection stays queued when descriptors or memory run
                            // out, so accepting again at once would spin.
                            Nap(50);
                        } else if (errno != EINTR && errno != ECONNABORTED) {
                            return;  // shut down: the lock is being let go
                        }
                    }
                });
            } catch (const std::system_error& e) {
                close(fd);
                throw LockRefused(Why("thread", e.code().value()));
            }
            // Set only once the thread runs, so after a throw Held() stays false and the
            // destructor has nothing to undo.
            fd_ = fd;
            return true;
        }
        const int bindError = errno;
        close(fd);
        if (bindError != EADDRINUSE) throw LockRefused(Why("bind", bindError));

        // Someone holds the name: a copy of ours, or not.
        const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        // Non-blocking, so that a full queue gives EAGAIN instead of holding up the start.
        if (probe < 0) throw LockRefused(Why("socket", errno));
        if (connect(probe, where, address.length) == 0) {
            ucred holder{};
            socklen_t size = sizeof holder;
            // The kernel recorded these credentials when the holder called listen, so the answer
            // does not wait for its thread to accept.
            const int got = getsockopt(probe, SOL_SOCKET, SO_PEERCRED, &holder, &size);
            const int error = errno;
            close(probe);
            if (got != 0) throw LockRefused(Why("SO_PEERCRED", error));
            if (holder.uid == uid) return false;
            throw LockRefused("zarvo: the single-copy lock is held by user " +
                              std::to_string(holder.uid) + ", not by this user (" +
                              std::to_string(uid) + "); not starting");
        }
        const int connectError = errno;
        close(probe);
        // Refused: bound but not listening (yet); again: the queue is full for now.
        if (connectError != ECONNREFUSED && connectError != EAGAIN && connectError != EINTR) {
            throw LockRefused(Why("connect", connectError));
        }
        // 50 attempts at 20 ms each make up the second.
        Nap(20);
    }
    throw LockRefused(
        "zarvo: the single-copy lock is held by a socket that does not answer; not starting");
}

}  // namespace zarvo
