/*
 * Builds WAV files in memory and checks what ReadWaveHeader makes of them: the encoding and upper
 * bounds on frames and decoded bytes for those it takes, and no header at all for malformed ones.
 * The builders nest, Fmt inside Chunk inside Riff, and WithData writes only a header and states
 * the data's size. Either way the result is a File, which Read serves to the reader through a
 * callback, so no disk is touched. The last test checks the arithmetic for the cost of converting
 * sample rates, which needs no file.
 */
#include "host/desktop/wave_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/wav_bytes.h"

namespace zarvo::testing {
namespace {

// The default for `stated` stands for the body's real length. An odd body gets a zero byte after
// it that the length leaves out: "abc" is stated as 3 and takes 12 bytes with its tag and length.
// The tag must have four characters, as four are read.
Bytes Chunk(const char* tag, const Bytes& body, std::uint64_t stated = ~0ull) {
    const std::uint64_t length = stated == ~0ull ? body.size() : stated;
    Bytes c = Bytes(tag, 4) + Le(length, 4) + body;
    if (body.size() % 2) c += '\0';
    return c;
}

// The byte rate is multiplied in 64 bits, so a high rate cannot overflow an int before Le cuts the
// product to four bytes.
Bytes Fmt(int tag, int channels, int rate, int bits, int block, const Bytes& extension = "",
          bool withSize = false) {
    Bytes f = Le(tag, 2) + Le(channels, 2) + Le(rate, 4) + Le(std::uint64_t(rate) * block, 4) +
              Le(block, 2) + Le(bits, 2);
    // `withSize` writes the extension's size even when it is zero, making an 18-byte body where
    // plain PCM has 16.
    if (withSize || !extension.empty()) f += Le(extension.size(), 2) + extension;
    return f;
}

// The RIFF size counts "WAVE" and the chunks, but not the eight bytes of "RIFF" and the size
// itself.
Bytes Riff(const Bytes& chunks) { return "RIFF" + Le(4 + chunks.size(), 4) + "WAVE" + chunks; }

// A file whose bytes are `head` followed by zeros up to `size`: a large file
// without the memory, as only its header is ever read.
struct File {
    Bytes head;
    // May be far larger than `head`; the bytes between are never stored.
    std::uint64_t size;
};

std::optional<WaveHeader> Read(const File& file) {
    return ReadWaveHeader(file.size, [&](std::uint64_t at, void* out, std::size_t n) {
        // A read past the end fails as a whole, as it would on a real file too short for it.
        if (at + n > file.size) return false;
        // Zeros first, then whatever part of the head the range covers, so a read across the
        // head's end gets both.
        std::memset(out, 0, n);
        // Without this test, `head.size() - at` would wrap round to a huge count for a read that
        // starts beyond the head.
        if (at < file.head.size())
            std::memcpy(out, file.head.data() + at,
                        std::min<std::size_t>(n, file.head.size() - at));
        return true;
    });
}

File Whole(const Bytes& b) { return {b, b.size()}; }

// A file of `fmt` and a data chunk that states `dataBytes`, all of them present.
File WithData(const Bytes& fmt, std::uint64_t dataBytes) {
    // The size is added up by hand because the data is never built. For a 16-byte fmt and 4001
    // bytes of data it is 4 + 8 + 16 + 8 + 4001 + 1 = 4038, the last 1 being the pad byte.
    const Bytes head = "RIFF" + Le(4 + 8 + fmt.size() + 8 + dataBytes + (dataBytes & 1), 4) +
                       "WAVE" + Chunk("fmt ", fmt) + "data" + Le(dataBytes, 4);
    return {head, head.size() + dataBytes};
}

constexpr std::uint64_t MiB = 1 << 20;

// Frames are whole blocks for PCM and the 8-bit laws, but ADPCM counts a short last block as full:
// 600 bytes in blocks of 512 make 2 × 505. Decoded bytes are the larger of the frames' size and
// the data widened, rounded up. For 6004 bytes of 24-bit stereo, 1000 frames need 8000, but 6004 ×
// 4 / 3 gives 8006.
TEST(WaveHeader, TheDecodedSizeIsKnownBeforeDecoding) {
    // Samples in a block: a mono block of 256 bytes has a 4-byte header holding one sample, then
    // 252 bytes of two samples each, so 1 + 504 = 505.
    const Bytes ima505 = Le(505, 2);
    // Samples in a block, the number of coefficient pairs, then seven pairs at four bytes each,
    // left zero as nothing is decoded here.
    const Bytes ms500 = Le(500, 2) + Le(7, 2) + Bytes(28, '\0');
    // Extensible: valid bits, channel mask, then the format's GUID.
    const auto guid = [](int tag) {
        // The format tag fills the first two bytes. The length is given because the rest begins
        // with a zero byte, where a plain C string would end.
        return Le(tag, 2) + Bytes("\0\0\0\0\x10\0\x80\0\0\xAA\0\x38\x9B\x71", 14);
    };
    struct Case {
        const char* name;
        File file;
        WaveEncoding encoding;
        std::uint64_t frames, decodedBytes;
    };
    const Case cases[] = {
        {"PCM 16-bit stereo", WithData(Fmt(1, 2, 44100, 16, 4), 16000), WaveEncoding::Pcm, 4000,
         16000},
        {"PCM 8-bit mono", WithData(Fmt(1, 1, 22050, 8, 1), 4001), WaveEncoding::Pcm, 4001, 4001},
        {"PCM 24-bit widens to 32", WithData(Fmt(1, 2, 48000, 24, 6), 6000), WaveEncoding::Pcm,
         1000, 8000},
        {"float", WithData(Fmt(3, 2, 44100, 32, 8, "", true), 800), WaveEncoding::Float, 100, 800},
        {"A-law doubles", WithData(Fmt(6, 1, 8000, 8, 1, "", true), 2001), WaveEncoding::ALaw, 2001,
         4002},
        {"mu-law doubles", WithData(Fmt(7, 2, 8000, 8, 2, "", true), 3000), WaveEncoding::MuLaw,
         1500, 6000},
        // Where the data is not whole blocks, or a block is not a sample for
        // each channel, the data grown as its samples widen is the larger:
        // every byte counts, a short last block and a block's padding too.
        {"mu-law, a byte over whole frames", WithData(Fmt(7, 2, 8000, 8, 2, "", true), 3001),
         WaveEncoding::MuLaw, 1500, 6002},
        {"A-law, blocks of two bytes in one channel",
         WithData(Fmt(6, 1, 8000, 8, 2, "", true), 2001), WaveEncoding::ALaw, 1000, 4002},
        {"A-law, blocks of one byte in two channels",
         WithData(Fmt(6, 2, 8000, 8, 1, "", true), 2000), WaveEncoding::ALaw, 2000, 8000},
        {"PCM 24-bit, four bytes over whole frames", WithData(Fmt(1, 2, 48000, 24, 6), 6004),
         WaveEncoding::Pcm, 1000, 8006},
        {"PCM 24-bit, padded to blocks of 4", WithData(Fmt(1, 1, 48000, 24, 4), 6000),
         WaveEncoding::Pcm, 1500, 8000},
        {"PCM 24-bit, blocks of 2 bytes", WithData(Fmt(1, 1, 48000, 24, 2), 6000),
         WaveEncoding::Pcm, 3000, 12000},
        {"IMA ADPCM, 9 blocks of 505", WithData(Fmt(0x11, 1, 22050, 4, 256, ima505), 9 * 256),
         WaveEncoding::ImaAdpcm, 9 * 505, 9 * 505 * 2},
        {"MS ADPCM, 8 blocks of 500", WithData(Fmt(2, 1, 16000, 4, 256, ms500), 8 * 256),
         WaveEncoding::MsAdpcm, 8 * 500, 8 * 500 * 2},
        // A stated count of samples beyond what a block can hold counts as stated.
        {"IMA ADPCM claiming 65535 a block",
         WithData(Fmt(0x11, 1, 22050, 4, 256, Le(65535, 2)), 256), WaveEncoding::ImaAdpcm, 65535,
         65535 * 2},
        // A short last block counts whole.
        {"IMA ADPCM, a block and a bit", WithData(Fmt(0x11, 2, 22050, 4, 512, Le(505, 2)), 600),
         WaveEncoding::ImaAdpcm, 2 * 505, 2 * 505 * 4},
        {"a 1 Hz file of one frame", WithData(Fmt(1, 1, 1, 16, 2), 2), WaveEncoding::Pcm, 1, 2},
        {"the largest ADPCM file taken: 255 MiB of it grows past 1 GiB",
         WithData(Fmt(0x11, 1, 22050, 4, 256, ima505), 255 * MiB), WaveEncoding::ImaAdpcm,
         255 * MiB / 256 * 505, 255 * MiB / 256 * 505 * 2},
        {"extensible PCM",
         WithData(Fmt(0xFFFE, 2, 48000, 16, 4, Le(16, 2) + Le(3, 4) + guid(1)), 400),
         WaveEncoding::Pcm, 100, 400},
        {"extensible IMA ADPCM",
         WithData(Fmt(0xFFFE, 1, 8000, 4, 256, Le(505, 2) + Le(4, 4) + guid(0x11)), 256),
         WaveEncoding::ImaAdpcm, 505, 1010},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto h = Read(c.file);
        // Asserted rather than expected, as the lines below read through `h`; a refused file
        // therefore ends the test with the later cases not run.
        ASSERT_TRUE(h.has_value());
        EXPECT_EQ(h->Encoding, c.encoding);
        EXPECT_EQ(h->MostFrames(), c.frames);
        EXPECT_EQ(h->MostDecodedBytes(), c.decodedBytes);
    }
}

TEST(WaveHeader, WhatAStrictReaderRefusesIsRefusedUnread) {
    const Bytes fmt = Chunk("fmt ", Fmt(1, 2, 44100, 16, 4));
    const Bytes data = Chunk("data", Bytes(40, 'x'));
    // 84 bytes, with fixed places for `at` to overwrite: RIFF size at 4, encoding at 20, channels
    // at 22, rate at 24, block size at 32, bits at 34, data length at 40 and the data from 44. A
    // change to `fmt` or `data` moves them.
    const Bytes good = Riff(fmt + data);
    // Overwrites n bytes in a copy of the good file, leaving its length and all else as they were.
    const auto at = [&](std::size_t offset, std::uint64_t value, int n) {
        Bytes b = good;
        b.replace(offset, n, Le(value, n));
        return b;
    };
    struct Case {
        const char* name;
        File file;
    };
    const Case cases[] = {
        {"empty", Whole("")},
        {"not RIFF", Whole("RIFX" + good.substr(4))},
        {"not WAVE", Whole(good.substr(0, 8) + "AVI " + good.substr(12))},
        {"no fmt chunk", Whole(Riff(Chunk("fmX ", Fmt(1, 2, 44100, 16, 4)) + data))},
        {"no data chunk", Whole(Riff(fmt + Chunk("date", Bytes(40, 'x'))))},
        {"fmt after data", Whole(Riff(data + fmt))},
        {"fmt too short", Whole(Riff(Chunk("fmt ", Fmt(1, 2, 44100, 16, 4).substr(0, 14)) + data))},
        {"data claims more than the file", Whole(at(40, 4 * 40, 4))},
        {"data claims nearly 4 GiB", Whole(at(4, 0xFFFFFF24, 4).replace(40, 4, Le(0xFFFFFF00, 4)))},
        {"RIFF size cuts the data short", Whole(at(4, good.size() - 8 - 10, 4))},
        {"RIFF size claims more than the file", Whole(at(4, 4 * good.size(), 4))},
        {"header alone", Whole(good.substr(0, 44))},
        {"a second data chunk cut short by the file's end", [&] {
             // The first data chunk is whole and only the second loses its last byte, so a reader
             // that stopped at the first would wrongly take this file.
             const Bytes whole = Riff(fmt + data + Chunk("data", Bytes(30, 'y')));
             return Whole(whole.substr(0, whole.size() - 1));
         }()},
        {"no channels", Whole(at(22, 0, 2))},
        {"rate 0", Whole(at(24, 0, 4))},
        {"rate beyond what a device takes", Whole(at(24, 0x80000000u, 4))},
        {"no block size", Whole(at(32, 0, 2))},
        {"no bits", Whole(at(34, 0, 2))},
        {"an encoding none reads", Whole(at(20, 0x55, 2))},
        {"extensible of an unknown GUID",
         Whole(Riff(
             Chunk("fmt ", Fmt(0xFFFE, 2, 48000, 16, 4, Le(16, 2) + Le(3, 4) + Bytes(16, '\x01'))) +
             data))},
        {"more chunks than a reader walks", Whole(Riff(fmt +
                                                       [] {
                                                           // Each empty chunk is well formed and takes eight
                                                           // bytes, and fmt and data are both present, so it is
                                                           // the number of chunks that must cause the refusal.
                                                           Bytes many;
                                                           for (int i = 0; i < 10000; ++i)
                                                               many += Chunk("junk", "");
                                                           return many;
                                                       }() +
                                                       data))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Read(c.file).has_value());
    }
    // The unaltered file must read, or the refusals above would prove nothing about the changes
    // made.
    EXPECT_TRUE(Read(Whole(good)).has_value());
    // An odd-sized chunk is followed by a pad byte before the next one.
    EXPECT_TRUE(Read(Whole(Riff(Chunk("LIST", "abc") + fmt + data))).has_value());
}

TEST(WaveHeader, ConversionCostsAreBoundedArithmetic) {
    struct Rates {
        std::uint64_t frames;
        std::uint32_t from, to;
        std::uint64_t converted;
    };
    // Results round up and stop at the largest 64-bit value: 4001 × 48000 / 22050 is 8709.66, so
    // 8710, and 3 frames from rate 2 to 1 give 2.
    for (const auto& c :
         {Rates{1, 1, 48000, 48000}, Rates{4001, 22050, 48000, 8710},
          Rates{1000, 1000, 48000, 48000}, Rates{48000, 48000, 48000, 48000},
          Rates{44100, 44100, 48000, 48000}, Rates{3, 2, 1, 2}, Rates{~0ull, 1, 48000, ~0ull}}) {
        SCOPED_TRACE(::testing::Message() << c.frames << " at " << c.from << " to " << c.to);
        EXPECT_EQ(ConvertedFrames(c.frames, c.from, c.to), c.converted);
    }
    // The first three arguments multiply and the fourth adds four bytes apiece: 3264000 + 2048. An
    // overflowing product, or a zero third argument, gives the largest value, so such a cost
    // exceeds any smaller limit.
    EXPECT_EQ(ConversionBytes(17, 2, 96000, 512, 1), 17u * 2 * 96000 + 512 * 4);
    EXPECT_EQ(ConversionBytes(~0ull / 2, 4, 2, 0, 1), ~0ull);
    EXPECT_EQ(ConversionBytes(10, 2, 0, 0, 1), ~0ull);
}

}  // namespace
}  // namespace zarvo::testing
