#include "host/desktop/sound.h"

#include <SDL.h>
#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>
#include <optional>
#include <vector>

#include "host/desktop/wave_header.h"
#include "host/host.h"
#include "host/signals.h"
#include "host/unique_fd.h"

namespace zarvo {

namespace {

// A sound file bigger than this is refused unread: a background loop needs no
// more, and a stray huge file must not take the machine's memory.
constexpr Sint64 kMaxFileBytes = Sint64{256} << 20;

// The sound is held whole in memory in the device's format; decoding (ADPCM
// grows fourfold) or conversion beyond this is refused, as the header tells it
// before either is done.
constexpr std::size_t kMaxSoundBytes = std::size_t{512} << 20;

// Frames of the loop's own continuation laid around it before resampling, at
// most, so that the filter sees, at each edge, the sound that follows there
// when looping instead of silence, which would dip the seam into a click.
constexpr std::size_t kWrapFrames = 256;

// When the rate goes up manyfold the filter reaches over fewer of the file's
// frames: the margin need not exceed this many device frames, nor be less
// than the filter's reach of a few frames either side.
constexpr std::size_t kWrapDeviceFrames = 8 * kWrapFrames;
constexpr std::size_t kLeastWrapFrames = 8;

// Rates a device commonly runs at; a file at another is played at 48 kHz,
// converted, rather than ask a device for a rate it may take literally.
constexpr int kUsualRates[] = {8000,  11025, 16000, 22050,  32000, 44100,
                               48000, 88200, 96000, 176400, 192000};
constexpr int kUnusualRateDevice = 48000;

// Buffers asked of the device last at most 1/50 s: a stop waits for the one
// being played, and the show must end at once after the key.
constexpr int kBuffersPerSecond = 50;

// The resampler's padding, in frames, beside what it converts: its reach,
// which grows with the ratio when the rate goes down.
constexpr std::uint64_t kResamplerReach = 512;

// ALSA reports a missing sound card on stderr by itself; the show stays silent.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

std::size_t FrameBytes(const SDL_AudioSpec& spec) {
    return std::size_t{SDL_AUDIO_BITSIZE(spec.format) / 8u} * spec.channels;
}

// The format the decoder gives for what the header names; false for none.
bool DecodedSpec(const WaveHeader& header, SDL_AudioSpec& spec) {
    SDL_zero(spec);
    spec.freq = static_cast<int>(header.Rate);
    spec.channels = static_cast<Uint8>(header.Channels);
    switch (header.Encoding) {
        case WaveEncoding::Pcm:
            if (header.Bits == 8)
                spec.format = AUDIO_U8;
            else if (header.Bits == 16)
                spec.format = AUDIO_S16LSB;
            else if (header.Bits == 24 || header.Bits == 32)
                spec.format = AUDIO_S32LSB;
            else
                return false;
            return true;
        case WaveEncoding::Float:
            spec.format = AUDIO_F32LSB;
            return header.Bits == 32;
        case WaveEncoding::ALaw:
        case WaveEncoding::MuLaw:
        case WaveEncoding::MsAdpcm:
        case WaveEncoding::ImaAdpcm:
            spec.format = AUDIO_S16LSB;
            return true;
    }
    return false;
}

// The margin for a change of rate: where the rates allow, a length that maps
// onto a whole number of device frames, so that the loop cut out afterwards
// starts exactly on its first frame.
std::size_t WrapFrames(int from, int to) {
    if (from == to) return 0;
    const auto reach = static_cast<std::size_t>(
        (std::uint64_t{kWrapDeviceFrames} * static_cast<std::uint64_t>(from) + to - 1) /
        static_cast<std::uint64_t>(to));
    const std::size_t want = std::clamp(reach, kLeastWrapFrames, kWrapFrames);
    const auto step = static_cast<std::size_t>(from / std::gcd(from, to));
    if (step > 4 * want) return want;
    return (want + step - 1) / step * step;
}

// What converting `frames` frames from one format to the other holds at its
// height, in bytes, and what it leaves; false when no conversion between them
// exists.
bool ConversionCost(const SDL_AudioSpec& from, const SDL_AudioSpec& to, std::uint64_t frames,
                    std::uint64_t& work, std::uint64_t& result) {
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, from.format, from.channels, from.freq, to.format, to.channels,
                          to.freq) < 0)
        return false;
    if (cvt.needed == 0) {
        work = 0;
        result = frames * FrameBytes(from);
        return true;
    }
    const std::uint64_t wrap = WrapFrames(from.freq, to.freq);
    std::uint64_t padding = 0;
    if (from.freq != to.freq) {
        padding = from.freq > to.freq
                      ? (kResamplerReach * static_cast<std::uint64_t>(from.freq) + to.freq - 1) /
                            static_cast<std::uint64_t>(to.freq)
                      : kResamplerReach;
    }
    work = ConversionBytes(frames + 2 * wrap, FrameBytes(from), cvt.len_mult, padding,
                           std::max(from.channels, to.channels));
    result = ConvertedFrames(frames, static_cast<std::uint32_t>(from.freq),
                             static_cast<std::uint32_t>(to.freq)) *
             FrameBytes(to);
    return true;
}

bool Affordable(const SDL_AudioSpec& from, const SDL_AudioSpec& to, std::uint64_t frames) {
    std::uint64_t work = 0, result = 0;
    return ConversionCost(from, to, frames, work, result) && work <= kMaxSoundBytes &&
           work <= static_cast<std::uint64_t>(INT_MAX) && result <= kMaxSoundBytes;
}

// What the file's header says, read through `file` from its start.
std::optional<WaveHeader> HeaderOf(SDL_RWops* file, Sint64 size) {
    const WaveRead read = [file](std::uint64_t offset, void* out, std::size_t n) {
        return SDL_RWseek(file, static_cast<Sint64>(offset), RW_SEEK_SET) ==
                   static_cast<Sint64>(offset) &&
               SDL_RWread(file, out, 1, n) == n;
    };
    auto header = ReadWaveHeader(static_cast<std::uint64_t>(size), read);
    if (SDL_RWseek(file, 0, RW_SEEK_SET) != 0) return std::nullopt;
    return header;
}

// The decoded file and its format; false when it is not one to play.
bool Decode(SDL_RWops* file, SDL_AudioSpec& spec, SoundLoop& loop) {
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

// Puts the loop into the device's format; false when that cannot be done.
bool ToDeviceFormat(const SDL_AudioSpec& from, const SDL_AudioSpec& to, SoundLoop& loop) {
    const std::size_t inFrame = FrameBytes(from);
    const std::size_t outFrame = FrameBytes(to);
    const std::size_t frames = loop.size / inFrame;
    if (outFrame == 0 || frames == 0 || !Affordable(from, to, frames)) return false;

    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, from.format, from.channels, from.freq, to.format, to.channels,
                          to.freq) < 0)
        return false;
    if (cvt.needed == 0) return true;

    // Only a change of rate looks at neighbouring frames; the other changes
    // take each frame alone and need no continuation around the loop.
    const std::size_t wrap = WrapFrames(from.freq, to.freq);
    const std::size_t inBytes = (frames + 2 * wrap) * inFrame;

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

// What the file will cost, from its size and header, and the device opened
// for it; false when the file is refused or no device opens.
bool Plan(SDL_RWops* file, const OpenSoundDevice& open, SDL_AudioSpec& have) {
    const Sint64 size = SDL_RWsize(file);
    if (size <= 0 || size > kMaxFileBytes) return false;
    const auto header = HeaderOf(file, size);
    SDL_AudioSpec stated;
    if (!header || header->MostDecodedBytes() > kMaxSoundBytes || !DecodedSpec(*header, stated))
        return false;
    SDL_zero(have);
    if (!open(WantedDeviceSpec(stated.freq, stated.format, stated.channels), have)) return false;
    return Affordable(stated, have, header->MostDecodedBytes() / FrameBytes(stated));
}

// The file at `path` for reading, only if it is a regular file: a pipe or a
// device of that name could wait for ever or read without end. It is opened
// once, without waiting, and what was opened is what is looked at and read,
// whatever takes its name meanwhile; O_NONBLOCK changes nothing for the
// reads of a regular file.
SDL_RWops* OpenRegularFile(const char* path) {
    UniqueFd fd(open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (!fd || fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
    FILE* file = fdopen(fd.Get(), "rb");
    if (file == nullptr) return nullptr;
    fd.Release();  // the file's from here on
    SDL_RWops* rw = SDL_RWFromFP(file, SDL_TRUE);
    if (rw == nullptr) std::fclose(file);
    return rw;
}

struct RWClose {
    void operator()(SDL_RWops* file) const { SDL_RWclose(file); }
};

}  // namespace

// Sizes in the file that disagree with what it holds make it an error rather
// than something to play as far as it goes: the RIFF size bounds the chunks,
// every chunk must be complete, and a sample count given in a fact chunk
// shortens the data (a zero count being a placeholder some writers leave).
void ReadWavesStrictly() {
    SDL_SetHintWithPriority(SDL_HINT_WAVE_TRUNCATION, "verystrict", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_WAVE_RIFF_CHUNK_SIZE, "force", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_WAVE_FACT_CHUNK, "ignorezero", SDL_HINT_OVERRIDE);
}

SDL_AudioSpec WantedDeviceSpec(int rate, SDL_AudioFormat format, Uint8 channels) {
    SDL_AudioSpec want;
    SDL_zero(want);
    const bool usual =
        std::find(std::begin(kUsualRates), std::end(kUsualRates), rate) != std::end(kUsualRates);
    want.freq = usual ? rate : kUnusualRateDevice;
    want.format = format;
    want.channels = channels;
    Uint16 frames = 1;
    while (frames * 2 <= want.freq / kBuffersPerSecond) frames *= 2;
    want.samples = frames;
    return want;
}

bool LoadSoundLoop(SDL_RWops* file, const OpenSoundDevice& open, SoundLoop& loop) {
    std::unique_ptr<SDL_RWops, RWClose> owned(file);
    SDL_AudioSpec have;
    if (file == nullptr || !Plan(file, open, have)) return false;
    SDL_AudioSpec spec;
    // The decoder closes the file, whatever it finds.
    if (!Decode(owned.release(), spec, loop)) return false;
    return ToDeviceFormat(spec, have, loop);
}

struct SdlSound::Impl {
    bool audioUp = false;
    SDL_AudioDeviceID device = 0;
    SoundLoop loop;
    std::size_t position = 0;  // touched only by the device's thread while it runs
    Uint8 silence = 0;         // the device's sample value for silence

    // Fills each buffer from the loop, carrying on from its start within the
    // same fill when the end comes, so the seam has neither gap nor silence.
    static void SDLCALL Fill(void* self, Uint8* out, int length) {
        auto& s = *static_cast<Impl*>(self);
        if (SoundHushed()) {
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
        loop = SoundLoop();
        position = 0;
        if (audioUp) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioUp = false;
    }

    bool Open(const SDL_AudioSpec& wanted, SDL_AudioSpec& have) {
        // Audio drivers announce themselves or their failures; the program
        // keeps silent.
        SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO, SDL_NUM_LOG_PRIORITIES);
        snd_lib_error_set_handler(&QuietAlsa);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        audioUp = true;
        SDL_AudioSpec want = wanted;
        want.callback = &Impl::Fill;
        want.userdata = this;
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_ANY_CHANGE);
        silence = have.silence;
        return device != 0;
    }

    bool Start(const char* path) {
        const OpenSoundDevice open = [this](const SDL_AudioSpec& want, SDL_AudioSpec& have) {
            return Open(want, have);
        };
        if (!LoadSoundLoop(OpenRegularFile(path), open, loop)) return false;
        position = 0;
        SDL_PauseAudioDevice(device, 0);
        return true;
    }
};

SdlSound::SdlSound() : impl_(std::make_unique<Impl>()) {}

SdlSound::~SdlSound() { impl_->Stop(); }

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
