// The looping background sound on the real host, on SDL's audio.
#pragma once

#include <cstdint>
#include <memory>

namespace zarvo {

class SdlSound {
public:
    SdlSound();
    ~SdlSound();
    SdlSound(const SdlSound&) = delete;
    SdlSound& operator=(const SdlSound&) = delete;

    // With SND_ASYNC + SND_LOOP + SND_FILENAME: starts the file looping and
    // returns at once, 1 on success and 0 when it cannot be played. With ""
    // and SND_NODEFAULT + SND_FILENAME: stops it.
    std::int32_t Play(const char* path, unsigned flags);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zarvo
