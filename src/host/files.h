// The file system as the show asks about it: where the program lies, and
// whether a file is there.
#pragma once

#include <string>
#include <vector>

namespace zarvo {

// The folder the running program was started from, read from the program
// itself; no trailing separator except for the root.
std::string RunningExecutableFolder();
// True only for a regular file, following links: a directory or a link to
// nothing is not a file.
bool IsRegularFile(const std::string& path);

// Where a sound file is kept besides the program's own folder, in the order it
// is looked for: the user's, $XDG_CONFIG_HOME/zarvo/zarvo.wav (or, when that is
// unset or not an absolute path, $HOME/.config/zarvo/zarvo.wav; none without
// either), then the system's, /usr/share/zarvo/zarvo.wav.
std::vector<std::string> SoundPlaces(const char* xdgConfigHome, const char* home);

}  // namespace zarvo
