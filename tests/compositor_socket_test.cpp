// The connection to a Wayland compositor as the environment names it, on
// sockets of the test's own: what each name and each answer of a socket
// means, the bounded wait on a compositor whose queue of connections is
// full, and a request to close ending that wait.
#include "host/compositor_socket.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace zarvo {
namespace {

// Read from the steady clock, so a change of the wall clock cannot disturb a measured wait; the
// number means something only as a difference between two calls.
double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A folder of the test's own, gone with it.
class Folder {
public:
    // mkdtemp writes the chosen letters over the XXXXXX, which is why the name is a local array
    // and not a pointer to a literal. If no folder can be made the path stays empty, and removing
    // an empty path later does nothing.
    Folder() {
        char name[] = "/tmp/zarvo-compositor-XXXXXX";
        path_ = mkdtemp(name) != nullptr ? name : "";
    }
    // Closing a bound Unix socket leaves its file behind, so the sockets' files go here together
    // with the folder.
    ~Folder() { std::filesystem::remove_all(path_); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// A socket bound at path, listening with a queue of backlog unless told not to.
int Bound(const std::string& path, int backlog, bool listening = true) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and the last byte is left alone, so the path stays terminated. A
    // longer path would be cut without a word, so callers keep theirs short.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // ADD_FAILURE notes the failure and goes on; gtest's ASSERT macros return without a value and
    // cannot stand in a function returning int.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ADD_FAILURE();
    if (listening && listen(fd, backlog) != 0) ADD_FAILURE();
    return fd;
}

// The connection is complete once it lies in the listener's queue, so this returns without anyone
// having called accept. The caller closes the descriptor.
int Connected(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ADD_FAILURE();
    return fd;
}

// A compositor that takes no connection for now: listening with a queue of
// none, one connection already in it.
struct FullQueue {
    // Linux turns a connection away when more are waiting than the backlog allows. With a backlog
    // of 0 the first still gets in, as 0 is not more than 0; the next finds 1 waiting and has to
    // wait itself.
    explicit FullQueue(const std::string& path)
        : listener(Bound(path, 0)), queued(Connected(path)) {}
    ~FullQueue() {
        close(queued);
        close(listener);
    }
    // The listener is declared first because members are initialised in this order, and the queued
    // connection needs a socket already listening.
    int listener, queued;
};

// With a path from / no runtime folder is needed, so that name stays unset. The pointer leads into
// the caller's string, which has to live through the call.
CompositorNames AtPath(const std::string& path) { return {nullptr, path.c_str(), nullptr}; }

TEST(CompositorSocket, ANameWhereNoCompositorCanBeIsAbsentAndSaysWhy) {
    Folder folder;
    const std::string file = folder.Path() + "/file";
    // An ordinary file where a socket is looked for: connecting to it is refused just as for a
    // socket nobody listens on, hence the same reason in the table below.
    close(open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
    const std::string left = folder.Path() + "/left";
    // Bound, never listening and closed at once, this leaves the kind of socket file a compositor
    // that has ended leaves behind.
    close(Bound(left, 0, false));
    // 120 letters are more than the 108 bytes Linux gives a socket's path, whatever the folder's
    // name adds.
    const std::string tooLong = folder.Path() + "/" + std::string(120, 'w');
    struct Case {
        const char* display;
        const char* runtime;
        const char* why;
    } cases[] = {
        {"wayland-1", nullptr, "XDG_RUNTIME_DIR, where it would be, is not set"},
        {"wayland-1", "", "XDG_RUNTIME_DIR, where it would be, is not set"},
        {"wayland-1", "run/user/5", "XDG_RUNTIME_DIR, where it would be, is not a path from /"},
        {"wayland-1", folder.Path().c_str(), "no such socket"},
        {"file/wayland-1", folder.Path().c_str(), "no such socket"},
        {left.c_str(), nullptr, "nothing listens there"},
        {file.c_str(), nullptr, "nothing listens there"},
        {tooLong.c_str(), nullptr, "a socket's path cannot be that long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.display) + " in " + (c.runtime ? c.runtime : "(unset)"));
        const CompositorReach reach = ReachCompositor({nullptr, c.display, c.runtime}, 5, -1);
        EXPECT_EQ(reach.Result, CompositorReach::Absent);
        EXPECT_EQ(reach.Why, c.why);
        EXPECT_EQ(reach.Fd, -1);
    }
}

TEST(CompositorSocket, AListeningCompositorIsReachedByNameOrByPathAsLibwaylandReachesIt) {
    Folder folder;
    const int listener = Bound(folder.Path() + "/wayland-1", 4);
    const std::string absolute = folder.Path() + "/wayland-1";
    // The second way names a runtime folder that plays no part: the connection is made although
    // the socket is not in there.
    const CompositorNames ways[] = {{nullptr, "wayland-1", folder.Path().c_str()},
                                    {nullptr, absolute.c_str(), "/nowhere"}};
    for (const CompositorNames& names : ways) {
        SCOPED_TRACE(names.Display);
        const CompositorReach reach = ReachCompositor(names, 5, -1);
        ASSERT_EQ(reach.Result, CompositorReach::Connected) << reach.Why;
        // Blocking, and no descriptor for a program started later.
        EXPECT_EQ(fcntl(reach.Fd, F_GETFL) & O_NONBLOCK, 0);
        EXPECT_NE(fcntl(reach.Fd, F_GETFD) & FD_CLOEXEC, 0);
        // Accepting after the call has returned works because the connection was waiting in the
        // queue. The byte sent across then shows that the descriptor leads to this very listener.
        const int taken = accept(listener, nullptr, nullptr);
        ASSERT_GE(taken, 0);
        ASSERT_EQ(write(reach.Fd, "x", 1), 1);
        char byte = 0;
        EXPECT_EQ(read(taken, &byte, 1), 1);
        close(taken);
        close(reach.Fd);
    }
    close(listener);
}

TEST(CompositorSocket, ACompositorThatTakesNoConnectionIsGivenUpWhenTheWaitIsOver) {
    Folder folder;
    const std::string path = folder.Path() + "/wayland-1";
    const FullQueue full(path);
    const double started = Seconds();
    const CompositorReach reach = ReachCompositor(AtPath(path), 0.3, -1);
    // Only the lower bound is checked, since a busy machine may add any delay to the 0.3 s.
    EXPECT_GE(Seconds() - started, 0.3);
    EXPECT_EQ(reach.Result, CompositorReach::Failed);
    EXPECT_EQ(reach.Why, "the Wayland compositor at \"" + path +
                             "\" did not take the connection within 0.3 s");
}

TEST(CompositorSocket, ACompositorThatTakesConnectionsAgainWithinTheWaitIsReached) {
    Folder folder;
    const std::string path = folder.Path() + "/wayland-1";
    FullQueue full(path);
    // The compositor takes the queued one once the wait has begun.
    std::thread compositor([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Taking the queued connection makes room for the waiting one, which then counts as
        // connected though nobody accepts it.
        close(accept(full.listener, nullptr, nullptr));
    });
    const CompositorReach reach = ReachCompositor(AtPath(path), 30, -1);
    // Joined before anything can leave the test, as the thread uses the listener and a std::thread
    // destroyed unjoined ends the program.
    compositor.join();
    EXPECT_EQ(reach.Result, CompositorReach::Connected) << reach.Why;
    close(reach.Fd);
}

TEST(CompositorSocket, ARequestToCloseEndsTheWaitAtOnce) {
    Folder folder;
    const std::string path = folder.Path() + "/wayland-1";
    const FullQueue full(path);
    for (const bool before : {true, false}) {
        SCOPED_TRACE(before ? "asked before" : "asked during the wait");
        int asked[2];
        ASSERT_EQ(pipe2(asked, O_CLOEXEC), 0);
        if (before) {
            // The byte stays in the pipe until it is read, so a request made before the wait began
            // can still be seen by it.
            ASSERT_EQ(write(asked[1], "x", 1), 1);
        }
        std::thread signal([&] {
            if (before) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            [[maybe_unused]] const ssize_t n = write(asked[1], "x", 1);
        });
        // Were it not heard, the wait would run its 30 s.
        const double started = Seconds();
        const CompositorReach reach = ReachCompositor(AtPath(path), 30, asked[0]);
        signal.join();
        EXPECT_EQ(reach.Result, CompositorReach::CloseAsked);
        EXPECT_LT(Seconds() - started, 10);
        close(asked[0]);
        close(asked[1]);
    }
}

TEST(CompositorSocket, ADescriptorHandedDownIsTakenOnlyWhenItIsAConnection) {
    Folder folder;
    int pipeEnds[2], pair[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const int listening = Bound(folder.Path() + "/listening", 1);
    const int unconnected = socket(AF_UNIX, SOCK_STREAM, 0);
    // A number known to be closed. It is freed only after the sockets above are made: a new
    // descriptor takes the lowest free number, so freed earlier it could have become one of them.
    const int closed = dup(pipeEnds[0]);
    close(closed);
    const auto named = [](int fd) {
        return "WAYLAND_SOCKET names descriptor " + std::to_string(fd);
    };
    struct Case {
        std::string value;
        std::string why;
    } cases[] = {
        {"x9", "WAYLAND_SOCKET is \"x9\", not a descriptor's number"},
        {"9x", "WAYLAND_SOCKET is \"9x\", not a descriptor's number"},
        {"-3", "WAYLAND_SOCKET is \"-3\", not a descriptor's number"},
        {"99999999999999999999",
         "WAYLAND_SOCKET is \"99999999999999999999\", not a descriptor's number"},
        {"0", named(0) + ", one of the program's standard streams"},
        {"2", named(2) + ", one of the program's standard streams"},
        {std::to_string(closed), named(closed) + ", which is not open"},
        {std::to_string(pipeEnds[0]), named(pipeEnds[0]) + ", which is not a socket"},
        {std::to_string(listening), named(listening) + ", a socket connected to nothing"},
        {std::to_string(unconnected), named(unconnected) + ", a socket connected to nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Whatever $WAYLAND_DISPLAY says: the descriptor comes first.
        const CompositorReach reach =
            ReachCompositor({c.value.c_str(), "wayland-1", "/run"}, 5, -1);
        // Failed and not Absent: a descriptor that is named but unusable is an error of its own,
        // and the display's name is not tried instead.
        EXPECT_EQ(reach.Result, CompositorReach::Failed);
        EXPECT_EQ(reach.Why, c.why);
    }
    const std::string connection = std::to_string(pair[0]);
    const CompositorReach reach = ReachCompositor({connection.c_str(), nullptr, nullptr}, 5, -1);
    EXPECT_EQ(reach.Result, CompositorReach::Connected) << reach.Why;
    // The very number handed down comes back, so it is closed once, through the pair, and not
    // again through the result.
    EXPECT_EQ(reach.Fd, pair[0]);
    // The pair was made without this flag, so finding it set shows that the call set it.
    EXPECT_NE(fcntl(pair[0], F_GETFD) & FD_CLOEXEC, 0);
    for (const int fd : {pipeEnds[0], pipeEnds[1], pair[0], pair[1], listening, unconnected})
        close(fd);
}

TEST(CompositorSocket, ABrokenConnectionIsToldAsWhatBrokeIt) {
    EXPECT_EQ(BrokenConnectionWhy(EPIPE), "closed the connection");
    EXPECT_EQ(BrokenConnectionWhy(ECONNRESET), "closed the connection");
    EXPECT_EQ(BrokenConnectionWhy(ENOMEM), "could not be spoken to: Cannot allocate memory");
    struct Case {
        const char* interface;
        std::uint32_t id, code;
        const char* logged;
        const char* why;
    } cases[] = {
        {"wl_display", 1, 1, "wl_display@1: error 1: invalid method 3\n",
         "sent a protocol error: wl_display@1, code 1: \"invalid method 3\""},
        // libwayland's later versions write interface#id.
        {"xdg_wm_base", 4, 2, "xdg_wm_base#4: error 2: \x1b[2Jnot\nthis\n",
         "sent a protocol error: xdg_wm_base@4, code 2: \"\\x1b[2Jnot\\x0athis\""},
        {nullptr, 0, 0, "[destroyed object]: error 0: gone\n",
         "sent a protocol error: an object since destroyed, code 0: \"gone\""},
        // What was logged last is of something else.
        {"wl_shm", 5, 1, "error: something earlier\n", "sent a protocol error: wl_shm@5, code 1"},
    };
    // The logged text after "error 2: " is quoted with its last line break dropped, so the escape
    // and the inner break show as \x1b and \x0a. In the last row the log names neither wl_shm@5
    // nor its code, and the reason ends at the code.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        EXPECT_EQ(ProtocolErrorWhy(c.interface, c.id, c.code, c.logged), c.why);
    }
}

}  // namespace
}  // namespace zarvo
