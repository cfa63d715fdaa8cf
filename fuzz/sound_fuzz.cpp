// The sound loading, from the file's bytes to the loop the device plays, fed
// whatever the fuzzer makes, on a device that takes what is asked and on one
// that converts everything to 48 kHz float stereo. Also that the header's
// figure for the decoded size is never below what the decoder gives, since the
// memory bound is checked on that figure before decoding.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/desktop/sound_loop.h"
#include "host/desktop/wave_header.h"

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

// The decoder run alone, read as strictly as the program reads.
void DecodedWithinTheHeadersFigure(const std::uint8_t* data, std::size_t size) {
    const auto header =
        zarvo::ReadWaveHeader(size, [&](std::uint64_t at, void* out, std::size_t n) {
            if (at > size || n > size - at) return false;
            std::memcpy(out, data + at, n);
            return true;
        });
    // The decoder alone spends what a file's sizes claim (4 GiB for a data
    // chunk that says so), which is why the program reads the header first:
    // files the header refuses go to the decoder only when agreement is
    // asked for, under a malloc limit raised to match.
    const bool agree = std::getenv("ZARVO_FUZZ_AGREE") != nullptr;
    if (!header && !agree) return;
    zarvo::ReadWavesStrictly();
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (SDL_LoadWAV_RW(SDL_RWFromConstMem(data, static_cast<int>(size)), 1, &spec, &buffer,
                       &length) == nullptr)
        return;
    SDL_FreeWAV(buffer);
    // A file the header reader takes must not decode to more than it said.
    // With ZARVO_FUZZ_AGREE set, a file it refuses and the decoder takes is a
    // finding too: the program would refuse a file it could play.
    if (header && length > header->MostDecodedBytes()) std::abort();
    if (!header) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DecodedWithinTheHeadersFigure(data, size);
    Load(data, size, false);
    Load(data, size, true);
    return 0;
}
