#pragma once

#include <string>

namespace zarvo {

// "zarvo.wav" in the given folder, a separator added only where missing.
std::string MusicPath(std::string folder);

}  // namespace zarvo
