// Locks in a folder only this user can write in, each held through an open
// file: the kernel lets go of it when the file is closed or the process ends,
// however it ends.
#pragma once

#include <string>

namespace zarvo {

// $XDG_RUNTIME_DIR when it is this user's alone, else /tmp/zarvo-UID made so;
// "" when there is no such folder.
std::string PrivateFolder();

enum class LockTaken {
    Now,        // this process holds it, through the descriptor given back
    Elsewhere,  // another process holds it
    Nowhere,    // no private folder, or no file to lock there
};

// Takes the lock named name (a file in the private folder) without waiting;
// fd is the file held open for it when it is taken Now, else -1.
LockTaken TakeLock(const std::string& name, int& fd);

// The display as a file name for a lock of its own: the host and display
// number of $DISPLAY, without the screen, since every screen of a display
// shares its sound; characters that do not belong in a file name become '_'.
std::string DisplayLockName(const std::string& display);

// The sound of the display modes on one X display, which a screen saver runs
// one of for each monitor: the one that takes this lock first plays it.
class DisplaySoundLock {
public:
    DisplaySoundLock() = default;
    ~DisplaySoundLock();
    DisplaySoundLock(const DisplaySoundLock&) = delete;
    DisplaySoundLock& operator=(const DisplaySoundLock&) = delete;

    // True when this process may play: it holds the lock for $DISPLAY (taking
    // it if it can), or there is no place to lock in. False while another holds it.
    bool Mine();

private:
    int fd_ = -1;
};

}  // namespace zarvo
