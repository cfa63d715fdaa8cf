/*
 * Plays one block of sound over and over on ALSA's default device from a thread of its own. Open
 * settles format, rate and buffer sizes with the device, Play starts the thread, and the thread
 * alternates between filling the device's buffer and sleeping in poll. An eventfd is the only
 * thing that reaches the running thread: closing writes to it, joins the thread, and only then
 * touches the device. That order, with the fields set before the thread starts, lets both sides
 * share them without a lock.
 */
#include "host/desktop/alsa_loop.h"

#include <SDL.h>
#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>

#include "host/desktop/sound_loop.h"
#include "host/unique_fd.h"

namespace zarvo {

namespace {

// ALSA reports a missing sound card on stderr by itself; the show stays silent.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// Only unsigned 8-bit and the little-endian layouts listed are matched; any other gives UNKNOWN,
// which Configure answers by falling back to 16-bit little-endian.
snd_pcm_format_t AlsaFormat(SDL_AudioFormat format) {
    switch (format) {
        case AUDIO_U8:
            return SND_PCM_FORMAT_U8;
        case AUDIO_S16LSB:
            return SND_PCM_FORMAT_S16_LE;
        case AUDIO_S32LSB:
            return SND_PCM_FORMAT_S32_LE;
        case AUDIO_F32LSB:
            return SND_PCM_FORMAT_FLOAT_LE;
        default:
            return SND_PCM_FORMAT_UNKNOWN;
    }
}

}  // namespace

// Null and empty both count as no driver chosen, and case is ignored, so "ALSA" passes too.
bool SoundOnAlsa(const char* sdlAudioDriver) {
    return sdlAudioDriver == nullptr || sdlAudioDriver[0] == '\0' ||
           SDL_strcasecmp(sdlAudioDriver, "alsa") == 0;
}

struct AlsaLoop::Impl {
    // Called on the loop's thread, not the one that made the AlsaLoop.
    SoundHushedCheck hushed = nullptr;
    snd_pcm_t* pcm = nullptr;
    std::size_t frameBytes = 0;
    snd_pcm_uframes_t period = 0, buffer = 0;
    unsigned rate = 1;
    UniqueFd wake;  // written by Stop
    std::thread thread;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0, position = 0;  // the thread's while it runs

    // As much as the device has room for, up to most frames, from where the
    // loop stands, round its end and on from its start; false when the
    // device is lost.
    bool Write(snd_pcm_uframes_t most) {
        // The count bounds the work on a device that always reports room, where waiting for none
        // would never end.
        while (most > 0) {
            const snd_pcm_sframes_t room = snd_pcm_avail_update(pcm);
            if (room < 0) {
                if (snd_pcm_recover(pcm, static_cast<int>(room), 1) < 0) return false;
                continue;
            }
            if (room == 0) return true;
            // Never past the loop's end: with 4-byte frames, size 1000 and position 900, at most
            // 25 frames go out, then position returns to 0 and the next turn goes on from there.
            // Size and position are both whole frames and position stays below size, so this is at
            // least one.
            const std::size_t frames =
                std::min({static_cast<std::size_t>(room), static_cast<std::size_t>(most),
                          (size - position) / frameBytes});
            const snd_pcm_sframes_t wrote = snd_pcm_writei(pcm, data + position, frames);
            if (wrote == -EAGAIN) return true;
            if (wrote < 0) {
                if (snd_pcm_recover(pcm, static_cast<int>(wrote), 1) < 0) return false;
                continue;
            }
            most -= static_cast<snd_pcm_uframes_t>(wrote);
            position += static_cast<std::size_t>(wrote) * frameBytes;
            if (position >= size) position = 0;
        }
        return true;
    }

    void Run() {
        const int count = snd_pcm_poll_descriptors_count(pcm);
        if (count <= 0) return;
        // Slot 0 is the wake descriptor, the rest are ALSA's; the unpaced poll below relies on
        // that order to watch the first alone.
        std::vector<pollfd> fds(static_cast<std::size_t>(count) + 1);
        fds[0] = {wake.Get(), POLLIN, 0};
        if (snd_pcm_poll_descriptors(pcm, fds.data() + 1, static_cast<unsigned>(count)) != count)
            return;
        // 12000 frames at 48000 a second give 250 ms.
        const int periodMs = static_cast<int>(1000 * period / rate);
        for (;;) {
            // A signal that ends the process hushes it: nothing more is written.
            if ((hushed != nullptr && hushed()) || !Write(buffer)) return;
            // A device that has room again as soon as it was filled (ALSA's
            // null device) plays nothing in time: it is given a period's worth
            // a period, rather than all the loop as fast as it goes.
            const bool paced = snd_pcm_avail_update(pcm) < static_cast<snd_pcm_sframes_t>(period);
            if (poll(fds.data(), paced ? fds.size() : 1, paced ? -1 : periodMs) < 0 &&
                errno != EINTR)
                return;
            // The eventfd is never read, so a stop written while the thread was busy in Write is
            // still seen here.
            if (fds[0].revents != 0) return;
            if (!paced) continue;
            // ALSA's descriptors need not carry plain playback events, so the library translates
            // them before they are judged.
            unsigned short revents = 0;
            snd_pcm_poll_descriptors_revents(pcm, fds.data() + 1, static_cast<unsigned>(count),
                                             &revents);
            // Recovered as an underrun, the device is prepared again; the next Write refills it
            // and so restarts it.
            if ((revents & (POLLERR | POLLNVAL)) && snd_pcm_recover(pcm, -EPIPE, 1) < 0) return;
        }
    }

    bool Configure(const SDL_AudioSpec& want, SDL_AudioSpec& have) {
        snd_pcm_hw_params_t* hw = nullptr;
        snd_pcm_hw_params_alloca(&hw);
        if (snd_pcm_hw_params_any(pcm, hw) < 0) return false;
        if (snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0) return false;
        SDL_AudioFormat format = want.format;
        if (AlsaFormat(format) == SND_PCM_FORMAT_UNKNOWN ||
            snd_pcm_hw_params_set_format(pcm, hw, AlsaFormat(format)) < 0) {
            format = AUDIO_S16LSB;  // the sound is converted to it
            if (snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE) < 0) return false;
        }
        unsigned channels = want.channels;
        if (snd_pcm_hw_params_set_channels_near(pcm, hw, &channels) < 0) return false;
        unsigned rate = static_cast<unsigned>(want.freq);
        if (snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr) < 0) return false;
        // The period no shorter than asked, the buffer two of them.
        snd_pcm_uframes_t period = static_cast<snd_pcm_uframes_t>(kAlsaPeriodSeconds * rate + 0.5),
                          buffer = 2 * period;
        if (snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer) < 0) return false;
        if (snd_pcm_hw_params_set_period_size_min(pcm, hw, &period, nullptr) < 0) {
            // The device's buffer cannot hold periods that long, so half of what it granted is
            // asked for instead.
            period = buffer / 2;
        }
        snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr);
        if (snd_pcm_hw_params(pcm, hw) < 0) return false;
        // Read back because the device may have settled on other sizes, and Run's pacing and the
        // start threshold depend on the real ones.
        snd_pcm_hw_params_get_period_size(hw, &period, nullptr);
        snd_pcm_hw_params_get_buffer_size(hw, &buffer);

        snd_pcm_sw_params_t* sw = nullptr;
        snd_pcm_sw_params_alloca(&sw);
        if (snd_pcm_sw_params_current(pcm, sw) < 0) return false;
        // Woken only when a whole period has room; started once the buffer is full.
        snd_pcm_sw_params_set_avail_min(pcm, sw, period);
        // Run's first Write offers a whole buffer, which is what reaches this threshold and starts
        // playback.
        snd_pcm_sw_params_set_start_threshold(pcm, sw, buffer);
        if (snd_pcm_sw_params(pcm, sw) < 0) return false;

        SDL_zero(have);
        have.freq = static_cast<int>(rate);
        have.format = format;
        have.channels = static_cast<Uint8>(channels);
        // The field has 16 bits, so a longer period is capped here; the Impl keeps the true one.
        have.samples = static_cast<Uint16>(std::min<snd_pcm_uframes_t>(period, 65535));
        have.silence = format == AUDIO_U8 ? 0x80 : 0;
        frameBytes = FrameBytes(have);
        this->period = period;
        this->buffer = buffer;
        this->rate = rate;
        // Play and Write divide by the frame size, so zero is refused.
        return frameBytes > 0;
    }

    void Close() {
        // Holds also for a thread that ended by itself on a lost device: it still has to be
        // joined.
        if (thread.joinable()) {
            const std::uint64_t one = 1;
            (void)!write(wake.Get(), &one, sizeof one);
            thread.join();
        }
        if (pcm != nullptr) {
            // Discards what is queued instead of letting up to a whole buffer play out.
            snd_pcm_drop(pcm);
            snd_pcm_close(pcm);
        }
        pcm = nullptr;
        wake = UniqueFd();
        data = nullptr;
        size = position = 0;
    }
};

AlsaLoop::AlsaLoop(SoundHushedCheck hushed) : impl_(std::make_unique<Impl>()) {
    impl_->hushed = hushed;
}

AlsaLoop::~AlsaLoop() { impl_->Close(); }

bool AlsaLoop::Open(const SDL_AudioSpec& want, SDL_AudioSpec& have) {
    // Opening again first ends a loop still playing.
    impl_->Close();
    snd_lib_error_set_handler(&QuietAlsa);
    // Non-blocking, so that Write gets -EAGAIN rather than sleeping where the wake descriptor
    // could not reach it.
    if (snd_pcm_open(&impl_->pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        impl_->pcm = nullptr;
        return false;
    }
    if (!impl_->Configure(want, have)) {
        impl_->Close();
        return false;
    }
    return true;
}

bool AlsaLoop::Play(const std::uint8_t* data, std::size_t size) {
    Impl& s = *impl_;
    // Once played, a loop needs Stop and a new Open before the next Play, even if its thread has
    // already ended.
    if (s.pcm == nullptr || s.thread.joinable() || size < s.frameBytes) return false;
    s.wake = UniqueFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!s.wake) return false;
    s.data = data;
    // A trailing part of a frame is cut: 1003 bytes of 4-byte frames play as 1000.
    s.size = size - size % s.frameBytes;
    s.position = 0;
    try {
        s.thread = std::thread([&s] { s.Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void AlsaLoop::Stop() { impl_->Close(); }

}  // namespace zarvo
