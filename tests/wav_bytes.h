// WAV files as bytes, made by the tests that read or play them.
#pragma once

#include <cstdint>
#include <string>

namespace zarvo::testing {

using Bytes = std::string;

// v as n bytes, little-endian.
inline Bytes Le(std::uint64_t v, int n) {
    Bytes b;
    for (int i = 0; i < n; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}

// A RIFF WAVE file of one fmt chunk (with its extension, if any) and one data chunk.
inline Bytes Wav(int tag, int channels, int rate, int bits, int block, const Bytes& data,
                 const Bytes& extension = "") {
    Bytes fmt = Le(tag, 2) + Le(channels, 2) + Le(rate, 4) + Le(std::uint64_t(rate) * block, 4) +
                Le(block, 2) + Le(bits, 2);
    if (!extension.empty()) fmt += Le(extension.size(), 2) + extension;
    const Bytes body = "WAVE" + Bytes("fmt ") + Le(fmt.size(), 4) + fmt + "data" +
                       Le(data.size(), 4) + data + (data.size() % 2 ? Bytes(1, '\0') : "");
    return "RIFF" + Le(body.size(), 4) + body;
}

}  // namespace zarvo::testing
