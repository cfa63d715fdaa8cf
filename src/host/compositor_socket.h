// The socket to the Wayland compositor that the environment names, made here
// rather than by libwayland: its own connect() waits without end on a
// compositor whose queue of connections is full (one that has stopped), and
// it says nothing of why it failed. Each failure is told in one line of
// printable text, and told apart from finding no compositor at all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zarvo {

// The environment's say, as libwayland reads it: $WAYLAND_SOCKET, a
// descriptor handed down by whoever started the program, comes before
// $WAYLAND_DISPLAY, a socket's path, or a name in $XDG_RUNTIME_DIR. Null
// for a variable not set.
struct CompositorNames {
    const char* Socket = nullptr;
    const char* Display = nullptr;
    const char* RuntimeDir = nullptr;
};

// How messages name the compositor: `the Wayland compositor at "wayland-1"`.
std::string CompositorShown(const CompositorNames& names);

struct CompositorReach {
    enum Kind {
        Connected,   // Fd is the connection, blocking, closed on exec: the caller's
        Absent,      // no compositor can be there: Why says which way
        Failed,      // the names are wrong, or the compositor there cannot be used: Why
        CloseAsked,  // a request to close came first
    };
    Kind Result = Failed;
    int Fd = -1;
    // Absent: a few words, for after the compositor's name ("no such
    // socket"); Failed: a whole line naming what failed.
    std::string Why;
};

// Connects to the compositor that names give, or says why not. A
// compositor that takes no more connections for now is asked again every
// few milliseconds for up to seconds; closeFd, where not -1, readable ends
// the wait at once.
CompositorReach ReachCompositor(const CompositorNames& names, double seconds, int closeFd);

// What broke a connection that was made, for after the compositor's name:
// error as libwayland's wl_display_get_error gives it, where it was no
// protocol error.
std::string BrokenConnectionWhy(int error);
// A protocol error the compositor sent, for after the compositor's name: on
// which object (interface null for one libwayland no longer knows), its
// code, and its message, taken from logged, the line libwayland logged of it
// ("wl_display@1: error 1: invalid object 7"), where that is one.
std::string ProtocolErrorWhy(const char* interface, std::uint32_t id, std::uint32_t code,
                             std::string_view logged);

}  // namespace zarvo
