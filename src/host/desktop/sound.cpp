#include "host/desktop/sound.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/desktop/alsa_loop.h"
#include "host/desktop/sound_loop.h"

namespace zarvo {

struct SdlSound::Impl {
    explicit Impl(SoundHushedCheck hushed) : hushed(hushed), alsa(hushed) {}

    SoundHushedCheck hushed;
    // ALSA straight, unless SDL's audio was told to use a driver of its own.
    bool onAlsa = false;
    AlsaLoop alsa;
    bool audioUp = false;
    SDL_AudioDeviceID device = 0;
    SoundLoop loop;
    std::size_t position = 0;  // touched only by the device's thread while it runs
    Uint8 silence = 0;         // the device's sample value for silence

    // Fills each buffer from the loop, carrying on from its start within the
    // same fill when the end comes, so the seam has neither gap nor silence.
    static void SDLCALL Fill(void* self, Uint8* out, int length) {
        auto& s = *static_cast<Impl*>(self);
        if (s.hushed != nullptr && s.hushed()) {
            std::memset(out, s.silence, static_cast<std::size_t>(length));
            return;
        }
        auto left = static_cast<std::size_t>(length);
        while (left > 0) {
            const std::size_t n = std::min(left, s.loop.size - s.position);
            std::memcpy(out, s.loop.data + s.position, n);
            out += n;
            left -= n;
            s.position += n;
            if (s.position == s.loop.size) s.position = 0;
        }
    }

    void Stop() {
        alsa.Stop();
        // Closing waits for the device's thread, so the sound can go after.
        if (device != 0) SDL_CloseAudioDevice(device);
        device = 0;
        loop = SoundLoop();
        position = 0;
        if (audioUp) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioUp = false;
    }

    bool Open(const SDL_AudioSpec& wanted, SDL_AudioSpec& have) {
        // Audio drivers announce themselves or their failures; the program
        // keeps silent.
        SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO, SDL_NUM_LOG_PRIORITIES);
        onAlsa = SoundOnAlsa(std::getenv("SDL_AUDIODRIVER"));
        if (onAlsa) return alsa.Open(wanted, have);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        audioUp = true;
        SDL_AudioSpec want = wanted;
        want.callback = &Impl::Fill;
        want.userdata = this;
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_ANY_CHANGE);
        silence = have.silence;
        return device != 0;
    }

    bool Start(int fd) {
        SDL_RWops* file = SoundFileAt(fd);
        const OpenSoundDevice open = [this](const SDL_AudioSpec& want, SDL_AudioSpec& have) {
            return Open(want, have);
        };
        if (!LoadSoundLoop(file, open, loop)) return false;
        position = 0;
        if (onAlsa) return alsa.Play(loop.data, loop.size);
        SDL_PauseAudioDevice(device, 0);
        return true;
    }
};

SdlSound::SdlSound(SoundHushedCheck hushed) : impl_(std::make_unique<Impl>(hushed)) {}

SdlSound::~SdlSound() { impl_->Stop(); }

bool SdlSound::Loop(int fd) {
    // A new start first ends what plays.
    impl_->Stop();
    bool started = false;
    try {
        started = impl_->Start(fd);
    } catch (const std::bad_alloc&) {
        started = false;
    }
    if (!started) impl_->Stop();
    return started;
}

void SdlSound::Stop() { impl_->Stop(); }

}  // namespace zarvo
