#include "host/desktop/sound_loop.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>

#include "host/desktop/wave_header.h"
#include "host/unique_fd.h"

namespace zarvo {

namespace {

// Rates a device commonly runs at; a file at another is played at 48 kHz,
// converted, rather than ask a device for a rate it may take literally.
constexpr int kUsualRates[] = {8000,  11025, 16000, 22050,  32000, 44100,
                               48000, 88200, 96000, 176400, 192000};
constexpr int kUnusualRateDevice = 48000;

// Buffers asked of SDL's audio last at most 1/50 s: its stop waits for the one
// being played, and the show must end at once after the key. ALSA, stopped
// without waiting, takes periods of its own (alsa_loop.h).
constexpr int kBuffersPerSecond = 50;

// The format the decoder gives for what the header names; false for none.
bool DecodedSpec(const WaveHeader& header, SDL_AudioSpec& spec) {
    SDL_zero(spec);
    if (!header.Decodable()) return false;
    spec.freq = static_cast<int>(header.Rate);
    spec.channels = static_cast<Uint8>(header.Channels);
    switch (header.Encoding) {
        case WaveEncoding::Pcm:
            spec.format = header.Bits == 8    ? AUDIO_U8
                          : header.Bits == 16 ? AUDIO_S16LSB
                                              : AUDIO_S32LSB;
            return true;
        case WaveEncoding::Float:
            spec.format = AUDIO_F32LSB;
            return true;
        case WaveEncoding::ALaw:
        case WaveEncoding::MuLaw:
        case WaveEncoding::MsAdpcm:
        case WaveEncoding::ImaAdpcm:
            spec.format = AUDIO_S16LSB;
            return true;
    }
    return false;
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

// What the file will cost, from its size and header, and the device opened
// for it; false when the file is refused or no device opens.
bool Plan(SDL_RWops* file, const OpenSoundDevice& open, SDL_AudioSpec& have) {
    const Sint64 size = SDL_RWsize(file);
    if (size <= 0) return false;
    const auto header = HeaderOf(file, size);
    SDL_AudioSpec stated;
    if (!header || !WorthLoading(static_cast<std::uint64_t>(size), *header) ||
        !DecodedSpec(*header, stated))
        return false;
    SDL_zero(have);
    if (!open(WantedDeviceSpec(stated.freq, stated.format, stated.channels), have)) return false;
    return ConversionAffordable(stated, have, header->MostDecodedBytes() / FrameBytes(stated));
}

struct RWClose {
    void operator()(SDL_RWops* file) const { SDL_RWclose(file); }
};

}  // namespace

void SoundLoop::WavFree::operator()(std::uint8_t* p) const { SDL_FreeWAV(p); }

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

SDL_AudioSpec WantedDeviceSpec(int rate, std::uint16_t format, std::uint8_t channels) {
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

SDL_RWops* SoundFileAt(int fd) {
    UniqueFd owned(fd);
    if (!owned || lseek(fd, 0, SEEK_SET) != 0) return nullptr;
    FILE* file = fdopen(fd, "rb");
    if (file == nullptr) return nullptr;
    owned.Release();  // the file's from here on
    SDL_RWops* rw = SDL_RWFromFP(file, SDL_TRUE);
    if (rw == nullptr) std::fclose(file);
    return rw;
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

}  // namespace zarvo
