// The sound loading, from the file's bytes to the loop the device plays, fed
// whatever the fuzzer makes, on a device that takes what is asked and on one
// that converts everything to 48 kHz float stereo.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "host/sdl_sound.h"

namespace {

void Load(const std::uint8_t* data, std::size_t size, bool converting) {
    const zarvo::OpenSoundDevice open = [converting](const SDL_AudioSpec& want,
                                                     SDL_AudioSpec& have) {
        have = want;
        if (converting) {
            have.freq = 48000;
            have.format = AUDIO_F32SYS;
            have.channels = 2;
        }
        return true;
    };
    zarvo::SoundLoop loop;
    if (!zarvo::LoadSoundLoop(SDL_RWFromConstMem(data, static_cast<int>(size)), open, loop)) return;
    // Every byte of a loop that loaded is there to be played.
    if (loop.data == nullptr || loop.size == 0) std::abort();
    volatile std::uint8_t sum = 0;
    for (std::size_t i = 0; i < loop.size; ++i) sum = sum + loop.data[i];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Load(data, size, false);
    Load(data, size, true);
    return 0;
}
