// How bringing a host up can fail: thrown by a realisation only while it
// starts (its constructor and what it needs before the first frame) or
// starts again at a new screen size, and caught by main, which prints the
// one line each carries and ends with the status given. Nothing else throws
// these: a connection that breaks during the show ends it as a close does.
#pragma once

#include <stdexcept>

namespace zarvo {

// No display can be had at all (no server answers, or it lacks what the
// host needs); status 1.
class HostUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The window a display mode was given cannot be drawn into (there is no such
// window, say); status 2.
class WindowUnusable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The window a display mode was given went away after it was found there,
// before the show could start in it: the program ends as when the window goes
// during the show, quietly with status 0.
class WindowGone : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace zarvo
