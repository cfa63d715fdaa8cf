#pragma once

#include <string>
#include <vector>

#include "host/host.h"

namespace zarvo {

// "zarvo.wav" in the given folder, a separator added only where missing.
std::string MusicPath(std::string folder);

// The sound files to try, in order: the one named outright; or "zarvo.wav" in
// the program's own folder, then the host's places; none for a silent show.
std::vector<std::string> MusicPaths(const SoundChoice& choice, const std::string& ownFolder);

}  // namespace zarvo
