// The looping background sound on the real host: on ALSA, or on SDL's audio
// where it is told to use a driver of its own. What the sound module makes.
#pragma once

#include <memory>

#include "host/desktop/looping_sound.h"

namespace zarvo {

class SdlSound final : public LoopingSound {
public:
    explicit SdlSound(SoundHushedCheck hushed = nullptr);
    ~SdlSound() override;
    SdlSound(const SdlSound&) = delete;
    SdlSound& operator=(const SdlSound&) = delete;

    bool Loop(int fd) override;
    void Stop() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zarvo
