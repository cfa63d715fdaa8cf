/*
 * Bounds the memory a WAV sound can take, going by its header alone, so that a costly file is
 * turned down before its samples are read. ReadWaveHeader walks the chunks through the caller's
 * read function and fills a WaveHeader; WorthLoading then weighs MostDecodedBytes, which builds on
 * MostFrames, against the limits. ConvertedFrames and ConversionBytes do the same sums for a
 * change of rate, from plain numbers. No state is kept between calls, and products that would
 * overflow stick at the largest value.
 */
#include "host/desktop/wave_header.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>

namespace zarvo {

namespace {

constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();

// a × b, held at the largest value rather than wrapping: a cost that large is
// refused all the same.
std::uint64_t Times(std::uint64_t a, std::uint64_t b) {
    // Dividing first finds the overflow without causing it; the test for zero keeps that division
    // valid.
    if (a != 0 && b > kMost / a) return kMost;
    return a * b;
}

std::uint64_t Plus(std::uint64_t a, std::uint64_t b) { return b > kMost - a ? kMost : a + b; }

// Little-endian, built from the last byte down: 0x44 0xAC gives 0xAC44. More than four bytes would
// push the top ones out of the result.
std::uint32_t Le(const unsigned char* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

constexpr std::uint32_t kPcm = 0x0001, kMsAdpcm = 0x0002, kFloat = 0x0003, kALaw = 0x0006,
                        kMuLaw = 0x0007, kImaAdpcm = 0x0011, kExtensible = 0xFFFE;

// The tail every format's GUID shares after its two-byte tag.
constexpr unsigned char kGuidTail[14] = {0, 0, 0, 0, 16, 0, 128, 0, 0, 170, 0, 56, 155, 113};

// The extensible tag falls to the default, so ReadWaveHeader has to put the GUID's own tag in its
// place before asking.
std::optional<WaveEncoding> EncodingOf(std::uint32_t tag) {
    switch (tag) {
        case kPcm:
            return WaveEncoding::Pcm;
        case kFloat:
            return WaveEncoding::Float;
        case kALaw:
            return WaveEncoding::ALaw;
        case kMuLaw:
            return WaveEncoding::MuLaw;
        case kMsAdpcm:
            return WaveEncoding::MsAdpcm;
        case kImaAdpcm:
            return WaveEncoding::ImaAdpcm;
        default:
            return std::nullopt;
    }
}

// Readers give up on files of more chunks than this rather than walk them all.
constexpr int kMostChunks = 10000;

// The fields read from the fmt chunk; as much of it as any supported format uses.
constexpr std::size_t kFmtRead = 1046;

}  // namespace

std::uint32_t WaveHeader::DecodedSampleBytes() const {
    switch (Encoding) {
        case WaveEncoding::Pcm:
            // The floor of 1 keeps widths under 8 bits from costing nothing.
            return Bits == 24 ? 4 : std::max<std::uint32_t>(1, Bits / 8);
        case WaveEncoding::Float:
            return std::max<std::uint32_t>(4, Bits / 8);
        case WaveEncoding::ALaw:
        case WaveEncoding::MuLaw:
        case WaveEncoding::MsAdpcm:
        case WaveEncoding::ImaAdpcm:
            return 2;
    }
    return 4;
}

bool WaveHeader::Decodable() const {
    switch (Encoding) {
        case WaveEncoding::Pcm:
            return Bits == 8 || Bits == 16 || Bits == 24 || Bits == 32;
        case WaveEncoding::Float:
            return Bits == 32;
        case WaveEncoding::ALaw:
        case WaveEncoding::MuLaw:
        case WaveEncoding::MsAdpcm:
        case WaveEncoding::ImaAdpcm:
            return true;
    }
    return false;
}

std::uint64_t WaveHeader::MostFrames() const {
    // With no block size there is no bound to give, and the divisions below would be by zero.
    if (BlockAlign == 0) return kMost;
    const bool adpcm = Encoding == WaveEncoding::MsAdpcm || Encoding == WaveEncoding::ImaAdpcm;
    if (!adpcm) return DataBytes / BlockAlign;
    const std::uint64_t blocks = (DataBytes + BlockAlign - 1) / BlockAlign;
    // A block's header carries the first sample of each channel in the clear
    // (MS ADPCM the first two); the rest are nibbles, Bits each.
    const bool ms = Encoding == WaveEncoding::MsAdpcm;
    const std::uint64_t header = (ms ? 7 : 4) * std::uint64_t{Channels};
    // At least 1, as it divides below.
    const std::uint64_t bitsPerFrame = std::max<std::uint64_t>(1, Times(Bits, Channels));
    // A block shorter than its own header has no body; the unsigned subtraction would wrap
    // instead.
    const std::uint64_t body = BlockAlign > header ? BlockAlign - header : 0;
    // Stereo IMA ADPCM with 2048-byte blocks and 4 bits: the header takes 8, the body 2040, so
    // 2040 * 8 / 8 + 1 = 2041 frames.
    const std::uint64_t possible = body * 8 / bitsPerFrame + (ms ? 2 : 1);
    return Times(blocks, std::max<std::uint64_t>(possible, SamplesPerBlock));
}

std::uint64_t WaveHeader::MostDecodedBytes() const {
    const std::uint64_t frames = Times(MostFrames(), DecodedFrameBytes());
    const bool adpcm = Encoding == WaveEncoding::MsAdpcm || Encoding == WaveEncoding::ImaAdpcm;
    if (adpcm) return frames;
    // A block size too large for its channels makes the frame count too small. Mono data of 1000
    // bytes in blocks of 4 counts 250 frames, 500 bytes, yet each byte can decode to two: 2000.
    if (Encoding == WaveEncoding::ALaw || Encoding == WaveEncoding::MuLaw)
        return std::max(frames, Times(DataBytes, 2));
    // Three bytes become four, rounded up: 10 bytes of data count as 14.
    if (Encoding == WaveEncoding::Pcm && Bits == 24)
        return std::max(frames, (Times(DataBytes, 4) + 2) / 3);
    return std::max(frames, DataBytes);
}

std::optional<WaveHeader> ReadWaveHeader(std::uint64_t size, const WaveRead& read) {
    unsigned char riff[12];
    if (size < sizeof riff || !read(0, riff, sizeof riff)) return std::nullopt;
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return std::nullopt;
    // The RIFF size leaves out the first eight bytes; the sum is made in 64 bits so that it can't
    // wrap.
    const std::uint64_t riffEnd = 8 + std::uint64_t{Le(riff + 4, 4)};

    std::optional<std::uint64_t> fmtAt, dataAt;
    std::uint32_t fmtLength = 0, dataLength = 0;
    std::uint64_t at = 12;
    for (int count = 0; riffEnd > at; ++count) {
        unsigned char head[8];
        if (count >= kMostChunks || at + 8 > size || !read(at, head, sizeof head))
            return std::nullopt;
        const std::uint32_t length = Le(head + 4, 4);
        const std::uint64_t body = at + 8;
        // Every chunk whole, within the RIFF size and the file: a data size
        // that claims more than is there would be allocated before it is
        // found short.
        if (riffEnd < body + length || body + length > size) return std::nullopt;
        // Later fmt or data chunks are stepped over like unknown ones.
        if (std::memcmp(head, "fmt ", 4) == 0 && !fmtAt) {
            if (dataAt) return std::nullopt;
            fmtAt = body;
            fmtLength = length;
        } else if (std::memcmp(head, "data", 4) == 0 && !dataAt) {
            dataAt = body;
            dataLength = length;
        }
        // Odd chunks are padded to an even length: one of 5 bytes with its body at 20 puts the
        // next at 26. The pad isn't checked against the file, so a last odd chunk may lack it.
        at = body + length + (length & 1);
    }
    if (!fmtAt || !dataAt) return std::nullopt;

    unsigned char fmt[kFmtRead] = {};
    // Capped at the buffer, however long the chunk claims to be.
    const std::size_t fmtBytes = std::min<std::size_t>(fmtLength, kFmtRead);
    if (fmtLength < 16 || !read(*fmtAt, fmt, fmtBytes)) return std::nullopt;

    WaveHeader h;
    std::uint32_t tag = Le(fmt, 2);
    h.Channels = Le(fmt + 2, 2);
    h.Rate = Le(fmt + 4, 4);
    h.BlockAlign = Le(fmt + 12, 2);
    h.Bits = Le(fmt + 14, 2);
    const std::uint32_t extension = fmtLength >= 18 ? Le(fmt + 16, 2) : 0;
    // The real tag opens the GUID at byte 24 and the shared tail fills 26 to 39, hence the 40
    // bytes.
    if (tag == kExtensible) {
        if (fmtLength < 40 || extension < 22 || std::memcmp(fmt + 26, kGuidTail, 14) != 0)
            return std::nullopt;
        h.SamplesPerBlock = Le(fmt + 18, 2);
        tag = Le(fmt + 24, 2);
    } else if (extension >= 2 && fmtLength >= 20) {
        h.SamplesPerBlock = Le(fmt + 18, 2);
    }
    const auto encoding = EncodingOf(tag);
    // A width the decoder can't take, such as 12-bit PCM, still passes here; WorthLoading refuses
    // it.
    if (!encoding || h.Channels == 0 || h.Channels > 255 || h.Rate == 0 || h.Rate > INT_MAX ||
        h.Bits == 0 || h.BlockAlign == 0)
        return std::nullopt;
    h.Encoding = *encoding;
    h.DataBytes = dataLength;
    return h;
}

bool WorthLoading(std::uint64_t size, const WaveHeader& header) {
    return size > 0 && size <= static_cast<std::uint64_t>(kMaxFileBytes) && header.Decodable() &&
           header.MostDecodedBytes() <= kMaxSoundBytes;
}

std::uint64_t ConvertedFrames(std::uint64_t frames, std::uint32_t from, std::uint32_t to) {
    if (from == 0) return kMost;
    if (from == to) return frames;
    // frames × to / from to the nearest, without the product wrapping.
    const std::uint64_t whole = Times(frames / from, to);
    // The remainder is below 2^32, so its product fits in 64 bits; adding half of the divisor
    // rounds. For 44101 frames from 44100 to 48000, whole is 48000 and part is 70050 / 44100 = 1,
    // giving 48001.
    const std::uint64_t part = ((frames % from) * to + from / 2) / from;
    return Plus(whole, part);
}

std::uint64_t ConversionBytes(std::uint64_t frames, std::uint64_t inFrameBytes, int lengthFactor,
                              std::uint64_t paddingFrames, std::uint32_t channels) {
    // A zero factor would make the work look free, and a negative one would turn huge in the cast.
    if (lengthFactor <= 0) return kMost;
    const std::uint64_t work = Times(Times(frames, inFrameBytes), std::uint64_t(lengthFactor));
    return Plus(work, Times(Times(paddingFrames, channels), sizeof(float)));
}

}  // namespace zarvo
