// The looping sound as the program takes it from its sound module
// (zarvo-sound.so), which alone links a sound library and is loaded only when
// a sound is to play: made by the module's one entry point.
#pragma once

namespace zarvo {

class LoopingSound {
public:
    virtual ~LoopingSound() = default;
    // Starts the sound file open at fd looping and returns at once: true when
    // it plays. The descriptor is the sound's to close, whatever comes of it.
    virtual bool Loop(int fd) = 0;
    // Silent at once, and its device closed; nothing when nothing plays.
    virtual void Stop() = 0;
};

// Whether the sound is to be silent for good from its next buffer on (the
// process dying of a signal): asked by the sound's own threads.
using SoundHushedCheck = bool (*)();

// The entry point's name in the module, and its type: a new sound that asks
// hushed (which may be null) at each buffer, or null when none can be made.
inline constexpr char kNewSoundEntry[] = "zarvo_new_sound";
using NewSound = LoopingSound* (*)(SoundHushedCheck hushed);

}  // namespace zarvo
