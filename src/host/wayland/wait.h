// The wait between the show's steps on Wayland: until a time, or until the
// close signals' pipe or the compositor's connection has something to read.
// The connection is looked at only from a given time on (a frame after it
// was last read, however fast events come); the signals always.
#pragma once

namespace zarvo {

enum class Woken { TimeUp, Signal, Connection };

// now is the monotonic clock the times are on.
Woken WaitForEither(int signalFd, int connectionFd, double until, double connectionFrom,
                    double (*now)());

}  // namespace zarvo
