// What a WAV file's header says its sound will cost once decoded and
// converted, worked out before any of the sound is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace zarvo {

// A sound file bigger than this is refused unread: a background loop needs no
// more, and a stray huge file must not take the machine's memory.
inline constexpr std::int64_t kMaxFileBytes = std::int64_t{256} << 20;

// The sound is held whole in memory in the device's format; decoding (ADPCM
// grows fourfold) or conversion beyond this is refused, as the header tells it
// before either is done.
inline constexpr std::size_t kMaxSoundBytes = std::size_t{512} << 20;

enum class WaveEncoding { Pcm, Float, ALaw, MuLaw, MsAdpcm, ImaAdpcm };

struct WaveHeader {
    WaveEncoding Encoding = WaveEncoding::Pcm;
    std::uint32_t Channels = 0;
    std::uint32_t Rate = 0;
    std::uint32_t Bits = 0;
    std::uint32_t BlockAlign = 0;
    std::uint32_t SamplesPerBlock = 0;  // as stated for ADPCM, 0 when absent
    std::uint64_t DataBytes = 0;        // the data chunk's size

    // Whether the decoder takes samples of this width in this encoding: PCM
    // of 8, 16, 24 or 32 bits, floats of 32, any width of the laws and ADPCM.
    bool Decodable() const;

    // Bytes in one sample once decoded: 8-bit PCM stays 1, 24-bit PCM widens
    // to 4, the two laws and ADPCM give 16 bits.
    std::uint32_t DecodedSampleBytes() const;
    std::uint64_t DecodedFrameBytes() const {
        return std::uint64_t{Channels} * DecodedSampleBytes();
    }
    // The most frames decoding can give: whole blocks, a last short one
    // counted whole, and for ADPCM the larger of the stated and the possible
    // samples per block.
    std::uint64_t MostFrames() const;
    // The most bytes decoding can give: the frames at their decoded size, and
    // never less than the data itself grown as its samples widen.
    std::uint64_t MostDecodedBytes() const;
};

// Reads `n` bytes at `offset` into `out`; false when the file holds fewer.
using WaveRead = std::function<bool(std::uint64_t offset, void* out, std::size_t n)>;

// The header of a RIFF WAVE file of `size` bytes, walked the way a strict
// reader walks it: every chunk within the RIFF size, the first fmt chunk
// before the first data chunk, and that data chunk whole within the file.
// Nothing when the file is not one a strict reader would take.
std::optional<WaveHeader> ReadWaveHeader(std::uint64_t size, const WaveRead& read);

// Whether a file of `size` bytes with that header is worth loading: within
// kMaxFileBytes, decodable, and decoding within kMaxSoundBytes. Told before any
// sound library is loaded, and again by the loading itself.
bool WorthLoading(std::uint64_t size, const WaveHeader& header);

// The frames a change of rate gives for `frames`, rounded to the nearest.
std::uint64_t ConvertedFrames(std::uint64_t frames, std::uint32_t from, std::uint32_t to);

// What a conversion holds at its height: the frames with their margin at
// `inFrameBytes` each, grown by `lengthFactor` (room for every stage of the
// conversion at once), plus the resampler's padding of zeros beside them,
// `paddingFrames` frames of floats in `channels` channels.
std::uint64_t ConversionBytes(std::uint64_t frames, std::uint64_t inFrameBytes, int lengthFactor,
                              std::uint64_t paddingFrames, std::uint32_t channels);

}  // namespace zarvo
