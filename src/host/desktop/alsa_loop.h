// The loop played straight on ALSA from a thread of its own that sleeps in
// poll between periods of a quarter second or more, so that a pause with the
// sound on wakes the process a few times a second; a stop wakes the thread at
// once and drops what the device still holds, so the sound is silent at once
// and the thread gone within a moment, however long the periods are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "host/desktop/looping_sound.h"

struct SDL_AudioSpec;

namespace zarvo {

// Periods this long at the least, and twice that buffered.
inline constexpr double kAlsaPeriodSeconds = 0.25;

// Whether the sound goes to ALSA directly: unless SDL's audio was told to use
// a driver of its own (SDL_AUDIODRIVER naming anything but alsa, a disk file
// or no device at all, say).
bool SoundOnAlsa(const char* sdlAudioDriver);

class AlsaLoop {
public:
    // hushed, unless null, is asked before each period is written.
    explicit AlsaLoop(SoundHushedCheck hushed = nullptr);
    ~AlsaLoop();
    AlsaLoop(const AlsaLoop&) = delete;
    AlsaLoop& operator=(const AlsaLoop&) = delete;

    // Opens ALSA's default device for `want` (its rate, format and channels)
    // or the nearest it takes; `have` receives what it took. False when none opens.
    bool Open(const SDL_AudioSpec& want, SDL_AudioSpec& have);
    // Plays size bytes at data, in the format opened, over and over until
    // Stop; they must stay until then. False when the thread cannot start.
    bool Play(const std::uint8_t* data, std::size_t size);
    // Silent at once; the device closed.
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zarvo
