// The locks of the real host are flock()ed files in a folder that only this
// user can reach: no other user can make, hold or remove anything there, so
// none can take a lock, block it or fake one. The folder is found the same
// way by every start whatever its environment says, where that can be; the
// kernel lets go of a lock when its holder ends, however it ends.
#pragma once

#include <sys/types.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/unique_fd.h"

namespace zarvo {

// What a display's locks are named after: "HOST:N", the display's server
// however the display is spelt: no screen number, N as a number (":07" is
// ":7"), and HOST empty for this machine in any of its names ("", "unix",
// "localhost", a loopback address, its host name; a transport before a "/"
// left out), so that ":0", ":0.1", "unix:0" and "localhost:0" share one key;
// another machine has its own. A compositor's lock display (see
// WaylandLockDisplay) is keyed as "wayland-" and what follows its prefix. In
// HOST, N and that, bytes other than letters, digits and ".-_" are written
// as %XX.
std::string DisplayKey(std::string_view display);

// The display a Wayland compositor's locks are named after:
// "wayland:DEVICE-INODE" of its socket, however $WAYLAND_DISPLAY reaches it (a
// name in $XDG_RUNTIME_DIR or a path; through a link, hard or symbolic), so
// that two compositors never share a lock and one never has two.
// "wayland:PATH" for a socket that cannot be looked at.
std::string WaylandLockDisplay(std::string_view waylandDisplay);
// The lock display of a connection handed down ($WAYLAND_SOCKET), which no
// path names: "wayland:peer-PID-START" of the process at its other end (the
// compositor, which made the pair of sockets or listens where it was
// connected), its process id and when it started, so that two compositors'
// shows never share a lock and one compositor's are one. Where the other end
// cannot be told (a process this one cannot see), the connection's own, which
// no other show shares.
std::string HandedWaylandLockDisplay(int fd);
bool IsWaylandLockDisplay(std::string_view display);

// The file name of a lock of that kind ("show", "sound") on that display:
// "KIND-KEY", with the key hashed where it would make the name longer than
// a file name may be, so that keys differing anywhere name different files.
std::string LockFileName(std::string_view kind, std::string_view display);

// A place the lock folder may be in: Base, which must exist, be a folder of
// this user's and be writable by no one else; then the folders Within it, in
// turn, made where missing and held to the same, the last one reachable by
// no one else at all.
struct LockPlace {
    std::string Base;
    std::vector<std::string> Within;
};

// Where this user's lock folder is looked for, in order: the places that do
// not depend on the environment first (the runtime folder that the login
// makes, /run/user/UID; the home the user database names), then
// $XDG_RUNTIME_DIR and $HOME. A folder in a home is one for each machine,
// since a home may be shared by several.
std::vector<LockPlace> LockPlaces(uid_t uid);

// The lock folder cannot be opened, or a lock in it cannot be taken, for a
// reason other than a copy holding it: one line, for stderr.
class LockUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A lock file in the lock folder, held with a non-blocking flock().
class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // The lock of that name in the first usable of places: true when it is
    // now held here (or already was), false when another holder has it.
    // Throws LockUnavailable when it cannot be had either way (no place is
    // usable, the file cannot be made or locked).
    bool Take(const std::vector<LockPlace>& places, const std::string& name);
    bool Held() const { return static_cast<bool>(fd_); }
    // The held lock's file.
    const std::string& Path() const { return path_; }

private:
    UniqueFd folder_;
    UniqueFd fd_;
    std::string name_;
    std::string path_;
};

// The sound of the display modes on one X display, which a screen saver runs
// one of for each monitor: the copy that takes the display's sound lock first
// plays it, the others stay silent, and so does a copy that finds no lock to
// take: never two loops at once.
class DisplaySoundLock {
public:
    // True when this process may play the sound of that display: it holds the
    // lock, taking it if it can.
    bool Mine(std::string_view display);

private:
    FileLock lock_;
};

}  // namespace zarvo
