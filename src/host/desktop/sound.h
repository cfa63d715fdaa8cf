// The looping background sound on the real host.
#pragma once

#include <SDL_audio.h>
#include <SDL_rwops.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zarvo {

// The loop as the device plays it: the decoded file itself when the device
// takes its format, else a converted copy.
struct SoundLoop {
    struct WavFree {
        void operator()(Uint8* p) const { SDL_FreeWAV(p); }
    };
    std::unique_ptr<Uint8, WavFree> decoded;
    std::vector<Uint8> converted;
    const Uint8* data = nullptr;
    std::size_t size = 0;
};

// Opens the device for a sound: `want` is what is asked of it, and `have`
// receives what it took. False when none opens.
using OpenSoundDevice = std::function<bool(const SDL_AudioSpec& want, SDL_AudioSpec& have)>;

// Sizes in the file that disagree with what it holds make it an error rather
// than something to play as far as it goes (set for SDL's whole WAV reader).
void ReadWavesStrictly();

// The whole loading of a sound file: its size, what its header says decoding
// and conversion will cost (refused over the bound before any of it is done),
// the device, the decoding and the conversion to the device's format. False
// when the file is not one to play. Closes `file` either way.
bool LoadSoundLoop(SDL_RWops* file, const OpenSoundDevice& open, SoundLoop& loop);

// The format a device is asked for, for a sound of the given rate, format and
// channels: the file's rate only when it is one that devices commonly run
// at, and buffers of at most about 20 ms, since a stop waits for the one
// being played.
SDL_AudioSpec WantedDeviceSpec(int rate, SDL_AudioFormat format, Uint8 channels);

class SdlSound {
public:
    SdlSound();
    ~SdlSound();
    SdlSound(const SdlSound&) = delete;
    SdlSound& operator=(const SdlSound&) = delete;

    // With SND_ASYNC + SND_LOOP + SND_FILENAME: starts the file looping and
    // returns at once, 1 on success and 0 when it cannot be played. With ""
    // and SND_NODEFAULT + SND_FILENAME: stops it.
    std::int32_t Play(const char* path, unsigned flags);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zarvo
