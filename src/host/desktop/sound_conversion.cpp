// A loop converted to the device's format with SDL's converter: when the
// rate changes, the loop's own continuation is laid around it first, so that
// its seam sounds as the rest does.
#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numeric>

#include "host/desktop/sound_loop.h"
#include "host/desktop/wave_header.h"

namespace zarvo {

namespace {

// Frames of the loop's own continuation laid around it before resampling, at
// most, so that the filter sees, at each edge, the sound that follows there
// when looping instead of silence, which would dip the seam into a click.
constexpr std::size_t kWrapFrames = 256;

// When the rate goes up manyfold the filter reaches over fewer of the file's
// frames: the margin need not exceed this many device frames, nor be less
// than the filter's reach of a few frames either side.
constexpr std::size_t kWrapDeviceFrames = 8 * kWrapFrames;
constexpr std::size_t kLeastWrapFrames = 8;

// The resampler's padding, in frames, beside what it converts: its reach,
// which grows with the ratio when the rate goes down.
constexpr std::uint64_t kResamplerReach = 512;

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

}  // namespace

bool ConversionAffordable(const SDL_AudioSpec& from, const SDL_AudioSpec& to,
                          std::uint64_t frames) {
    std::uint64_t work = 0, result = 0;
    return ConversionCost(from, to, frames, work, result) && work <= kMaxSoundBytes &&
           work <= static_cast<std::uint64_t>(INT_MAX) && result <= kMaxSoundBytes;
}

bool ToDeviceFormat(const SDL_AudioSpec& from, const SDL_AudioSpec& to, SoundLoop& loop) {
    const std::size_t inFrame = FrameBytes(from);
    const std::size_t outFrame = FrameBytes(to);
    const std::size_t frames = loop.size / inFrame;
    if (outFrame == 0 || frames == 0 || !ConversionAffordable(from, to, frames)) return false;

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

}  // namespace zarvo
