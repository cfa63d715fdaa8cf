// A sound file opened for playing, once it is seen to be worth it: looked at
// by the program itself, before any sound library is loaded.
#pragma once

#include "host/unique_fd.h"

namespace zarvo {

// The file at path, open for reading, only if it is a regular file (a pipe or
// a device of that name could wait for ever or read without end) whose size
// and header a strict reader takes within the bounds (WorthLoading). Empty
// otherwise. What was opened, without waiting, is what is looked at and
// handed on, whatever takes its name meanwhile.
UniqueFd OpenSoundWorthPlaying(const char* path);

}  // namespace zarvo
