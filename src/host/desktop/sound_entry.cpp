// The sound module's one entry point, the only name it gives the program.
#include <new>
#include <type_traits>

#include "host/desktop/looping_sound.h"
#include "host/desktop/sound.h"

extern "C" __attribute__((visibility("default"))) zarvo::LoopingSound* zarvo_new_sound(
    zarvo::SoundHushedCheck hushed) {
    try {
        return new zarvo::SdlSound(hushed);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The program calls it as a NewSound: the two must not drift apart.
static_assert(std::is_same_v<decltype(&zarvo_new_sound), zarvo::NewSound>);
