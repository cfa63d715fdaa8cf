// The locks of the real host are names in the abstract namespace of UNIX
// sockets, named after the user and the display: no file is involved, so no
// folder another user could make first and no link to follow, every start on
// a display finds the same name whatever its environment says, and the kernel
// lets go of a name when its socket closes, however the process ends.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

#include <string>
#include <string_view>

namespace zarvo {

// "zarvo-UID-HOST:N", or "zarvo-KIND-UID-HOST:N" for a lock of another kind,
// where HOST:N is the display's server however the display is spelt: no
// screen number, N as a number (":07" is ":7"), and HOST empty for this
// machine in any of its names ("", "unix", "localhost", a loopback address,
// its host name; a transport before a "/" left out), so that ":0", ":0.1",
// "unix:0" and "localhost:0" share one lock; another machine has its own. In
// HOST and N, bytes other than letters, digits and ".-_" are written as %XX;
// the name is cut to fit a socket address.
std::string LockName(uid_t uid, std::string_view display, std::string_view kind = {});

// A lock's name as a socket address: the abstract namespace, whose names are
// bytes, not files.
struct AbstractAddress {
    explicit AbstractAddress(std::string_view name);
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&un); }

    sockaddr_un un{};
    socklen_t length = 0;
};

// The sound of the display modes on one X display, which a screen saver runs
// one of for each monitor: the one that binds the display's sound name first
// plays it. A name bound by anyone else, another user included, keeps this
// copy silent: never two loops at once.
class DisplaySoundLock {
public:
    DisplaySoundLock() = default;
    ~DisplaySoundLock();
    DisplaySoundLock(const DisplaySoundLock&) = delete;
    DisplaySoundLock& operator=(const DisplaySoundLock&) = delete;

    // True when this process may play the sound of that display: it holds the
    // lock, taking it if it can.
    bool Mine(std::string_view display);

private:
    int fd_ = -1;
};

}  // namespace zarvo
