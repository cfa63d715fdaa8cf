// A sound file made ready to loop on a device: its header read and its cost
// bounded before anything of it is decoded, the device opened for it, the
// sound decoded and converted to the device's format. On SDL's audio, whose
// types are only named here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "host/desktop/wave_header.h"

struct SDL_AudioSpec;
struct SDL_RWops;

namespace zarvo {

// The loop as the device plays it: the decoded file itself when the device
// takes its format, else a converted copy.
struct SoundLoop {
    struct WavFree {
        void operator()(std::uint8_t* p) const;
    };
    std::unique_ptr<std::uint8_t, WavFree> decoded;
    std::vector<std::uint8_t> converted;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// Opens the device for a sound: `want` is what is asked of it, and `have`
// receives what it took. False when none opens.
using OpenSoundDevice = std::function<bool(const SDL_AudioSpec& want, SDL_AudioSpec& have)>;

// Sizes in the file that disagree with what it holds make it an error rather
// than something to play as far as it goes (set for SDL's whole WAV reader).
void ReadWavesStrictly();

// The sound file open at fd (one OpenSoundWorthPlaying took, sound_file.h) for
// LoadSoundLoop, read from its start; null when it cannot be. The descriptor
// is the result's from then on, closed with it, or here on failure.
SDL_RWops* SoundFileAt(int fd);

// The whole loading of a sound file: its size, what its header says decoding
// and conversion will cost (refused over the bound before any of it is done),
// the device, the decoding and the conversion to the device's format. False
// when the file is not one to play. Closes `file` either way.
bool LoadSoundLoop(SDL_RWops* file, const OpenSoundDevice& open, SoundLoop& loop);

// The format a device is asked for, for a sound of the given rate, format
// (an SDL_AudioFormat) and channels: the file's rate only when it is one that
// devices commonly run at, and buffers of at most about 20 ms, since a stop
// of SDL's audio waits for the one being played (ALSA sizes its own).
SDL_AudioSpec WantedDeviceSpec(int rate, std::uint16_t format, std::uint8_t channels);

// What the loading and the conversion (sound_conversion.cpp) share.
// Bytes in one frame of the format.
std::size_t FrameBytes(const SDL_AudioSpec& spec);

// Whether converting that many frames between the formats stays within
// kMaxSoundBytes, both at its height and in what it leaves.
bool ConversionAffordable(const SDL_AudioSpec& from, const SDL_AudioSpec& to, std::uint64_t frames);
// Puts the loop into the device's format (to); false when that cannot be done.
bool ToDeviceFormat(const SDL_AudioSpec& from, const SDL_AudioSpec& to, SoundLoop& loop);

}  // namespace zarvo
