#include "host/sdl/sound.h"

#include <SDL.h>
#include <alsa/asoundlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>
#include <vector>

#include "host/host.h"

namespace zarvo {

namespace {

// A sound file bigger than this is refused unread: a background loop needs no
// more, and a stray huge file must not take the machine's memory.
constexpr Sint64 kMaxFileBytes = Sint64{256} << 20;

// The sound is held whole in memory in the device's format; decoding (ADPCM
// grows fourfold) or conversion beyond this is refused as well.
constexpr std::size_t kMaxSoundBytes = std::size_t{512} << 20;

// Frames of the loop's own continuation laid around it before resampling, at
// least, so that the filter sees, at each edge, the sound that follows there
// when looping instead of silence, which would dip the seam into a click.
constexpr std::size_t kWrapFrames = 256;

// Frames per buffer: few, since a stop waits for the device's thread to
// finish the buffer it is on.
constexpr Uint16 kDeviceFrames = 1024;

struct WavFree {
    void operator()(Uint8* p) const { SDL_FreeWAV(p); }
};
using WavBuffer = std::unique_ptr<Uint8, WavFree>;

std::atomic<bool> hushed{false};

// ALSA reports a missing sound card on stderr by itself; the show stays silent.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

std::size_t FrameBytes(const SDL_AudioSpec& spec) {
    return std::size_t{SDL_AUDIO_BITSIZE(spec.format) / 8u} * spec.channels;
}

// Sizes in the file that disagree with what it holds make it an error rather
// than something to play as far as it goes: the RIFF size bounds the chunks,
// every chunk must be complete, and a sample count given in a fact chunk
// shortens the data (a zero count being a placeholder some writers leave).
void ReadWavesStrictly() {
    SDL_SetHintWithPriority(SDL_HINT_WAVE_TRUNCATION, "verystrict", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_WAVE_RIFF_CHUNK_SIZE, "force", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_WAVE_FACT_CHUNK, "ignorezero", SDL_HINT_OVERRIDE);
}

// The loop as the device plays it: the decoded file itself when the device
// takes its format, else a converted copy.
struct Loop {
    WavBuffer decoded;
    std::vector<Uint8> converted;
    const Uint8* data = nullptr;
    std::size_t size = 0;
};

// The decoded file and its format; false when it is not one to play.
bool LoadWave(const char* path, SDL_AudioSpec& spec, Loop& loop) {
    // Only a regular file: opening a pipe or a device of that name could
    // wait for ever or read without end.
    struct stat info;
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    SDL_RWops* file = SDL_RWFromFile(path, "rb");
    if (file == nullptr) return false;
    const Sint64 size = SDL_RWsize(file);
    if (size <= 0 || size > kMaxFileBytes) {
        SDL_RWclose(file);
        return false;
    }
    ReadWavesStrictly();
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (SDL_LoadWAV_RW(file, 1, &spec, &buffer, &length) == nullptr) return false;
    loop.decoded.reset(buffer);
    const std::size_t frame = FrameBytes(spec);
    if (frame == 0 || length > kMaxSoundBytes) return false;
    loop.data = buffer;
    loop.size = length - length % frame;
    return loop.size > 0;
}

// The margin for a change of rate: where the rates allow, a length that maps
// onto a whole number of device frames, so that the loop cut out afterwards
// starts exactly on its first frame.
std::size_t WrapFrames(int from, int to) {
    if (from == to) return 0;
    const auto step = static_cast<std::size_t>(from / std::gcd(from, to));
    if (step > 4 * kWrapFrames) return kWrapFrames;
    return (kWrapFrames + step - 1) / step * step;
}

// Puts the loop into the device's format; false when that cannot be done.
bool ToDeviceFormat(const SDL_AudioSpec& from, const SDL_AudioSpec& to, Loop& loop) {
    const std::size_t inFrame = FrameBytes(from);
    const std::size_t outFrame = FrameBytes(to);
    const std::size_t frames = loop.size / inFrame;
    if (outFrame == 0 || frames == 0) return false;

    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, from.format, from.channels, from.freq, to.format, to.channels,
                          to.freq) < 0)
        return false;
    if (cvt.needed == 0) return true;

    // Only a change of rate looks at neighbouring frames; the other changes
    // take each frame alone and need no continuation around the loop.
    const std::size_t wrap = WrapFrames(from.freq, to.freq);
    const std::size_t inBytes = (frames + 2 * wrap) * inFrame;
    if (cvt.len_mult <= 0 || inBytes > kMaxSoundBytes / static_cast<std::size_t>(cvt.len_mult) ||
        inBytes * cvt.len_mult > static_cast<std::size_t>(INT_MAX))
        return false;

    std::vector<Uint8> work(inBytes * cvt.len_mult);
    const Uint8* data = loop.data;
    // The loop's end before it and its start after it, taken round the loop
    // as often as needed when the sound is shorter than the margin.
    for (std::size_t i = 0; i < wrap; ++i) {
        const std::size_t before = (frames - (wrap - i) % frames) % frames;
        std::memcpy(&work[i * inFrame], data + before * inFrame, inFrame);
        std::memcpy(&work[(wrap + frames + i) * inFrame], data + (i % frames) * inFrame, inFrame);
    }
    std::memcpy(&work[wrap * inFrame], data, frames * inFrame);
    loop.decoded.reset();
    loop.data = nullptr;
    loop.size = 0;

    cvt.buf = work.data();
    cvt.len = static_cast<int>(inBytes);
    if (SDL_ConvertAudio(&cvt) < 0 || cvt.len_cvt <= 0) return false;

    // The part that stands for the loop itself, whole frames of it.
    const std::size_t outFrames = static_cast<std::size_t>(cvt.len_cvt) / outFrame;
    const double ratio = static_cast<double>(to.freq) / from.freq;
    const std::size_t first =
        std::min(outFrames, static_cast<std::size_t>(std::llround(wrap * ratio)));
    const std::size_t count =
        std::min(outFrames - first, static_cast<std::size_t>(std::llround(frames * ratio)));
    if (count == 0) return false;
    work.erase(work.begin() + (first + count) * outFrame, work.end());
    work.erase(work.begin(), work.begin() + first * outFrame);
    work.shrink_to_fit();
    loop.converted = std::move(work);
    loop.data = loop.converted.data();
    loop.size = loop.converted.size();
    return true;
}

}  // namespace

struct SdlSound::Impl {
    bool audioUp = false;
    SDL_AudioDeviceID device = 0;
    Loop loop;
    std::size_t position = 0;  // touched only by the device's thread while it runs
    Uint8 silence = 0;         // the device's sample value for silence

    // Fills each buffer from the loop, carrying on from its start within the
    // same fill when the end comes, so the seam has neither gap nor silence.
    static void SDLCALL Fill(void* self, Uint8* out, int length) {
        auto& s = *static_cast<Impl*>(self);
        if (hushed.load(std::memory_order_relaxed)) {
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
        // Closing waits for the device's thread, so the sound can go after.
        if (device != 0) SDL_CloseAudioDevice(device);
        device = 0;
        loop = Loop();
        position = 0;
        if (audioUp) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioUp = false;
    }

    bool Start(const char* path) {
        SDL_AudioSpec spec;
        if (!LoadWave(path, spec, loop)) return false;

        // Audio drivers announce themselves or their failures; the program
        // keeps silent.
        SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO, SDL_NUM_LOG_PRIORITIES);
        snd_lib_error_set_handler(&QuietAlsa);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        audioUp = true;

        SDL_AudioSpec want;
        SDL_zero(want);
        want.freq = spec.freq;
        want.format = spec.format;
        want.channels = spec.channels;
        want.samples = kDeviceFrames;
        want.callback = &Impl::Fill;
        want.userdata = this;
        SDL_AudioSpec have;
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_ANY_CHANGE);
        if (device == 0) return false;

        if (!ToDeviceFormat(spec, have, loop)) return false;
        position = 0;
        silence = have.silence;
        SDL_PauseAudioDevice(device, 0);
        return true;
    }
};

SdlSound::SdlSound() : impl_(std::make_unique<Impl>()) {}

SdlSound::~SdlSound() { impl_->Stop(); }

void SdlSound::Hush() { hushed.store(true, std::memory_order_relaxed); }

std::int32_t SdlSound::Play(const char* path, unsigned flags) {
    // Any request first ends what plays: a stop, and a new start alike.
    impl_->Stop();
    if (path == nullptr || path[0] == '\0') return 1;
    const unsigned loopFile = SND_ASYNC | SND_LOOP | SND_FILENAME;
    if ((flags & loopFile) != loopFile) return 0;
    bool started = false;
    try {
        started = impl_->Start(path);
    } catch (const std::bad_alloc&) {
        started = false;
    }
    if (!started) impl_->Stop();
    return started ? 1 : 0;
}

}  // namespace zarvo
