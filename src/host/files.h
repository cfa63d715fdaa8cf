// The file system as the show asks about it: where the program lies, and
// whether a file is there.
#pragma once

#include <string>

namespace zarvo {

// The folder the running program was started from, read from the program
// itself; no trailing separator except for the root.
std::string RunningExecutableFolder();
// True only for a regular file, following links: a directory or a link to
// nothing is not a file.
bool IsRegularFile(const std::string& path);

}  // namespace zarvo
