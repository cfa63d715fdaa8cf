// The host's sound call, with the sound itself in a module of the program's
// own (zarvo-sound.so, linked to SDL2 and ALSA) loaded the first time a file
// worth playing is to play, so that a show without sound maps no sound library.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/desktop/looping_sound.h"

namespace zarvo {

inline constexpr char kSoundModuleFile[] = "zarvo-sound.so";

// Where the module is looked for, in order: beside the running program in
// programFolder (where it is built), then the program's folder of modules as
// installed, found from programFolder (installFromProgram, relative to it) or
// given whole (absolute).
std::vector<std::string> SoundModulePlaces(const std::string& programFolder,
                                           std::string_view installFromProgram);

class ModuleSound {
public:
    // say takes the one line told when the module cannot be had.
    using Say = std::function<void(const std::string& line)>;
    ModuleSound(std::vector<std::string> places, SoundHushedCheck hushed, Say say);
    ~ModuleSound();
    ModuleSound(const ModuleSound&) = delete;
    ModuleSound& operator=(const ModuleSound&) = delete;

    // With SND_ASYNC + SND_LOOP + SND_FILENAME: starts the file looping and
    // returns at once, 1 on success and 0 when it cannot be played; the module
    // is loaded only for a file worth playing. With "" and SND_NODEFAULT +
    // SND_FILENAME: stops it.
    std::int32_t Play(const char* path, unsigned flags);

private:
    // The module's sound, loaded at the first call: null, said once and never
    // tried again, when it cannot be had.
    LoopingSound* Sound();

    std::vector<std::string> places_;
    SoundHushedCheck hushed_;
    Say say_;
    bool tried_ = false;
    std::unique_ptr<LoopingSound> sound_;
};

}  // namespace zarvo
