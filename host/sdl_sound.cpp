/*
 * Implements the sound class without audio: Play ignores its arguments and returns 0.
 */
#include "host/sdl_sound.h"

namespace zarvo {

struct SdlSound::Impl {};

SdlSound::SdlSound() = default;
SdlSound::~SdlSound() = default;
std::int32_t SdlSound::Play(const char*, unsigned) { return 0; }

}  // namespace zarvo
