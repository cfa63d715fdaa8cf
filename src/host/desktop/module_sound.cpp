/*
 * Plays a looping sound through a module opened with dlopen on demand. Play stops the current
 * sound, checks the flags and the file, then gets the LoopingSound from Sound, which tries the
 * places once and remembers the outcome, good or bad. Failures in finding or loading the module go
 * to say_ as one line, and Play answers 0.
 */
#include "host/desktop/module_sound.h"

#include <dlfcn.h>

#include <utility>

#include "host/desktop/sound_file.h"
#include "host/files.h"
#include "host/host.h"
#include "host/quoted.h"

namespace zarvo {

namespace {

constexpr std::size_t kLongestSaid = 200;

std::string CannotPlay(const std::string& why) {
    return "zarvo: cannot play the sound: " + why + "; going on without it";
}

}  // namespace

std::vector<std::string> SoundModulePlaces(const std::string& programFolder,
                                           std::string_view installFromProgram) {
    std::string folder = programFolder;
    if (folder.empty() || folder.back() != '/') folder += '/';
    // With programFolder "/opt/z" and "../lib/z" the second place is
    // "/opt/z/../lib/z/zarvo-sound.so"; an empty installFromProgram makes both places the same.
    std::string installed = installFromProgram.empty() || installFromProgram.front() != '/'
                                ? folder + std::string(installFromProgram)
                                : std::string(installFromProgram);
    if (!installed.empty() && installed.back() != '/') installed += '/';
    return {folder + kSoundModuleFile, installed + kSoundModuleFile};
}

ModuleSound::ModuleSound(std::vector<std::string> places, SoundHushedCheck hushed, Say say)
    : places_(std::move(places)), hushed_(hushed), say_(std::move(say)) {}

// The module stays loaded as long as the process: its sound's threads are
// gone once the sound is, but nothing is gained by unloading it.
ModuleSound::~ModuleSound() = default;

LoopingSound* ModuleSound::Sound() {
    if (tried_) return sound_.get();
    // Set before the attempt, so that a failure counts too: later calls return the null sound_
    // without another line.
    tried_ = true;
    const std::string* found = nullptr;
    for (const std::string& place : places_) {
        if (IsRegularFile(place)) {
            found = &place;
            break;
        }
    }
    if (found == nullptr) {
        std::string where;
        for (const std::string& place : places_)
            where += (where.empty() ? "" : " or ") + Quoted(place, kLongestSaid);
        say_(CannotPlay("no module at " + where));
        return nullptr;
    }
    // RTLD_NOW makes a missing function fail here, where it can be told, and not at its first
    // call; RTLD_LOCAL keeps the module's symbols from libraries loaded later.
    void* module = dlopen(found->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = dlerror();
        say_(CannotPlay(Quoted(why != nullptr ? why : *found, kLongestSaid)));
        return nullptr;
    }
    const auto make = reinterpret_cast<NewSound>(dlsym(module, kNewSoundEntry));
    if (make == nullptr) {
        say_(CannotPlay(Quoted(*found, kLongestSaid) + " has no " + kNewSoundEntry));
        return nullptr;
    }
    sound_.reset(make(hushed_));
    if (!sound_) say_(CannotPlay(Quoted(*found, kLongestSaid) + " made no sound"));
    return sound_.get();
}

std::int32_t ModuleSound::Play(const char* path, unsigned flags) {
    // Any request first ends what plays: a stop, and a new start alike.
    if (sound_) sound_->Stop();
    // A null or empty path is a plain stop, answered 1 whatever the flags.
    if (path == nullptr || path[0] == '\0') return 1;
    const unsigned loopFile = SND_ASYNC | SND_LOOP | SND_FILENAME;
    if ((flags & loopFile) != loopFile) return 0;
    // Checked before Sound, so that a file not worth playing never loads the module.
    UniqueFd file = OpenSoundWorthPlaying(path);
    if (!file) return 0;
    LoopingSound* sound = Sound();
    if (sound == nullptr) return 0;
    return sound->Loop(file.Release()) ? 1 : 0;
}

}  // namespace zarvo
