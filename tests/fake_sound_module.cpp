// A stand-in for the sound module: it plays nothing and keeps a record of what
// it was asked, for the tests of how the program loads its module. Built again
// without its entry point, as a module that lacks one.
#include <unistd.h>

#include <string>

#include "host/desktop/looping_sound.h"

namespace {

// One record for each loaded copy of the module: the tests load each from a
// folder of its own.
std::string calls;

class FakeSound final : public zarvo::LoopingSound {
public:
    explicit FakeSound(zarvo::SoundHushedCheck hushed) : hushed_(hushed) { calls += "made;"; }
    // The first bytes of the file handed over, and whether the hush reached the module.
    bool Loop(int fd) override {
        char head[4] = {};
        const bool read = pread(fd, head, sizeof head, 0) == sizeof head;
        close(fd);
        calls += "loop " + std::string(head, read ? sizeof head : 0) +
                 (hushed_ != nullptr && hushed_() ? " hushed;" : ";");
        return true;
    }
    void Stop() override { calls += "stop;"; }

private:
    zarvo::SoundHushedCheck hushed_;
};

}  // namespace

#ifndef ZARVO_FAKE_WITHOUT_ENTRY
extern "C" zarvo::LoopingSound* zarvo_new_sound(zarvo::SoundHushedCheck hushed) {
    return new FakeSound(hushed);
}
#endif

extern "C" const char* zarvo_fake_sound_calls() { return calls.c_str(); }
