/*
 * Checks a sound call that gets its player from a shared module loaded at run time. A test lays
 * out scratch folders holding a sound file and copies of a fake module, builds a Sounds over the
 * module paths and calls Play. It then compares three things: the number Play returned, the record
 * the fake module kept of its calls, and the lines said to the user. The record is read through
 * the dynamic loader while the Sounds is still alive, so a module that was never needed shows up
 * as not loaded.
 */
#include "host/desktop/module_sound.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/host.h"
#include "tests/wav_bytes.h"

namespace zarvo::testing {
namespace {

namespace fs = std::filesystem;

// The flags are separate bits, so the sum equals their bitwise or. The show itself starts its
// music with this set and stops it with an empty path and the set below.
constexpr unsigned kLoop = SND_ASYNC + SND_LOOP + SND_FILENAME;
constexpr unsigned kStop = SND_NODEFAULT + SND_FILENAME;

// A folder of the test's own, gone with it.
struct Folder {
    fs::path path;
    // The process id keeps test programs running at the same time apart; within one process,
    // folders alive together need different names.
    explicit Folder(const std::string& name)
        : path(fs::temp_directory_path() /
               ("zarvo-module-" + std::to_string(::getpid()) + "-" + name)) {
        // A run that died before its destructor may have left files under the same process id.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    fs::path operator/(const std::string& name) const { return path / name; }
};

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before Play opens it. The parent folder must already exist.
void Write(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// What a copy of the fake module at path was asked, or "not loaded": a copy
// of its own in each folder is a module of its own, loaded or not.
std::string CallsOf(const fs::path& module) {
    // RTLD_NOLOAD gives a handle only if the module is already in the process, so asking does not
    // itself load it.
    void* loaded = dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (loaded == nullptr) return "not loaded";
    using Calls = const char* (*)();
    const auto calls = reinterpret_cast<Calls>(dlsym(loaded, "zarvo_fake_sound_calls"));
    // Copied into a string before dlclose, since the text belongs to the module.
    std::string record = calls != nullptr ? calls() : "no record";
    // A successful dlopen counts as one more user even with RTLD_NOLOAD; without this the module
    // would stay loaded on the test's account.
    dlclose(loaded);
    return record;
}

// copy_file without options refuses to overwrite, so a folder takes one fake only.
fs::path PlaceFake(const Folder& folder, const char* fake = ZARVO_FAKE_SOUND) {
    fs::copy_file(fake, folder / kSoundModuleFile);
    return folder / kSoundModuleFile;
}

// The sound call over these places, its lines kept in said.
struct Sounds {
    // Declared before sound, so it is built first and destroyed last: the callback given to sound
    // writes here.
    std::vector<std::string> said;
    ModuleSound sound;
    // The callback holds this, so a Sounds must stay where it was built and not be copied or
    // moved.
    Sounds(std::vector<std::string> places, SoundHushedCheck hushed = nullptr)
        : sound(std::move(places), hushed,
                [this](const std::string& line) { said.push_back(line); }) {}
};

// Plain PCM, one channel, 8000 Hz, 16 bits: 16 data bytes in blocks of 2 make 8 samples.
const Bytes kWav = Wav(1, 1, 8000, 16, 2, Bytes(16, '\x11'));

TEST(ModuleSound, OnlyAFileWorthPlayingLoadsTheModule) {
    // A 255 MiB sparse IMA ADPCM file decodes to over 1 GiB; a file over
    // 256 MiB is too big whatever it holds.
    const auto sparse = [](std::uint64_t data, int tag, int bits, int block) {
        return [=](const fs::path& path) {
            // A header with no data after it. An IMA ADPCM block of 256 bytes holds 505 samples:
            // one in its 4 byte head and two in each of the other 252 bytes.
            Bytes head = Wav(tag, 1, 22050, bits, block, "", tag == 0x11 ? Le(505, 2) : "");
            // The RIFF size counts what follows its own first 8 bytes, including the data still to
            // be added.
            head.replace(4, 4, Le(head.size() - 8 + data, 4));
            // With no data written, the data chunk's length is the last 4 bytes of the header.
            head.replace(head.size() - 4, 4, Le(data, 4));
            Write(path, head);
            // Growing the file leaves a hole that reads as zeros, so the size is real without
            // being written out.
            fs::resize_file(path, head.size() + data);
        };
    };
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::int32_t result;
        const char* calls;
    } cases[] = {
        {"no file", [](const fs::path&) {}, 0, "not loaded"},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, 0, "not loaded"},
        {"a FIFO, never opened to wait for a writer",
         [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, 0, "not loaded"},
        {"words, not a WAV", [](const fs::path& p) { Write(p, Bytes(200, 'w')); }, 0, "not loaded"},
        {"a WAV cut short", [](const fs::path& p) { Write(p, kWav.substr(0, 50)); }, 0,
         "not loaded"},
        {"PCM of 12 bits",
         [](const fs::path& p) { Write(p, Wav(1, 1, 8000, 12, 2, Bytes(16, 1))); }, 0,
         "not loaded"},
        {"decoding past the bound", sparse(std::uint64_t{255} << 20, 0x11, 4, 256), 0,
         "not loaded"},
        {"a file past the bound", sparse((std::uint64_t{256} << 20) + 4, 1, 16, 2), 0,
         "not loaded"},
        {"a WAV", [](const fs::path& p) { Write(p, kWav); }, 1, "made;loop RIFF;"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Folder folder("files-" + std::to_string(n++));
        // A working module is there in each case, so "not loaded" can only come from the file
        // being turned down first.
        const fs::path module = PlaceFake(folder);
        Sounds sounds({module.string()});
        const fs::path file = folder / "zarvo.wav";
        c.make(file);
        EXPECT_EQ(sounds.sound.Play(file.c_str(), kLoop), c.result);
        EXPECT_EQ(CallsOf(module), c.calls);
        // A file that is turned down is passed over without a word, unlike a missing module.
        EXPECT_EQ(sounds.said, std::vector<std::string>{});
    }
}

TEST(ModuleSound, AModuleThatCannotBeHadIsSaidOnceAndTheShowGoesOnSilent) {
    const struct {
        const char* name;
        std::function<void(const Folder&)> place;
        const char* why;  // in the one line said
    } cases[] = {
        {"none in either place", [](const Folder&) {}, "no module at \""},
        {"a file that is no module",
         [](const Folder& f) { Write(f / "beside" / kSoundModuleFile, "not a shared object"); },
         "beside/zarvo-sound.so"},
        {"a module without the entry point",
         [](const Folder& f) {
             fs::copy_file(ZARVO_FAKE_SOUND_BARE, f / "beside" / kSoundModuleFile);
         },
         "has no zarvo_new_sound"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Folder folder("missing-" + std::to_string(n++));
        // Made before the case's own step, which writes into beside without creating it.
        fs::create_directories(folder / "beside");
        fs::create_directories(folder / "installed");
        c.place(folder);
        Write(folder / "zarvo.wav", kWav);
        Sounds sounds({(folder / "beside" / kSoundModuleFile).string(),
                       (folder / "installed" / kSoundModuleFile).string()});
        EXPECT_EQ(sounds.sound.Play((folder / "zarvo.wav").c_str(), kLoop), 0);
        // A stop succeeds though there is no module, and the second failing start after it adds no
        // second line.
        EXPECT_EQ(sounds.sound.Play("", kStop), 1);
        EXPECT_EQ(sounds.sound.Play((folder / "zarvo.wav").c_str(), kLoop), 0);
        ASSERT_EQ(sounds.said.size(), 1u);
        EXPECT_EQ(sounds.said[0].rfind("zarvo: cannot play the sound: ", 0), 0u) << sounds.said[0];
        EXPECT_NE(sounds.said[0].find(c.why), std::string::npos) << sounds.said[0];
        EXPECT_NE(sounds.said[0].find("; going on without it"), std::string::npos);
        EXPECT_EQ(sounds.said[0].find('\n'), std::string::npos);
    }
}

TEST(ModuleSound, TheModuleBesideTheProgramComesBeforeTheInstalledOne) {
    const struct {
        const char* name;
        bool beside, installed;
        const char* besideCalls;
        const char* installedCalls;
    } cases[] = {
        {"both", true, true, "made;loop RIFF;", "not loaded"},
        {"installed alone", false, true, "not loaded", "made;loop RIFF;"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two folders, so the two copies are separate modules and each can be asked on its own.
        const Folder beside("beside-" + std::to_string(n)),
            installed("installed-" + std::to_string(n));
        ++n;
        if (c.beside) PlaceFake(beside);
        if (c.installed) PlaceFake(installed);
        Write(beside / "zarvo.wav", kWav);
        Sounds sounds(
            {(beside / kSoundModuleFile).string(), (installed / kSoundModuleFile).string()});
        EXPECT_EQ(sounds.sound.Play((beside / "zarvo.wav").c_str(), kLoop), 1);
        EXPECT_EQ(CallsOf(beside / kSoundModuleFile), c.besideCalls);
        EXPECT_EQ(CallsOf(installed / kSoundModuleFile), c.installedCalls);
    }
}

bool Hushed() { return true; }

TEST(ModuleSound, StopsAndStartsReachTheOneSoundAndAStopAloneLoadsNothing) {
    const Folder folder("calls");
    const fs::path module = PlaceFake(folder);
    Write(folder / "zarvo.wav", kWav);
    const std::string wav = (folder / "zarvo.wav").string();
    Sounds sounds({module.string()}, &Hushed);
    EXPECT_EQ(sounds.sound.Play("", kStop), 1);
    // Without SND_LOOP the start is refused, though the file is good, and the module stays
    // unloaded.
    EXPECT_EQ(sounds.sound.Play(wav.c_str(), SND_ASYNC + SND_FILENAME), 0);
    EXPECT_EQ(CallsOf(module), "not loaded");
    EXPECT_EQ(sounds.sound.Play(wav.c_str(), kLoop), 1);
    EXPECT_EQ(sounds.sound.Play("", kStop), 1);
    // Starting again with a sound already made sends it a stop first, so the record below holds
    // two stops though only one was asked for.
    EXPECT_EQ(sounds.sound.Play(wav.c_str(), kLoop), 1);
    // One sound made, given the process's hush, each start after a stop.
    EXPECT_EQ(CallsOf(module), "made;loop RIFF hushed;stop;stop;loop RIFF hushed;");
}

TEST(ModuleSound, TheInstalledFolderIsFoundFromTheProgramsOwn) {
    using Places = std::vector<std::string>;
    // The relative folder is joined as it is, with ".." left in; the cases below avoid a doubled
    // slash and let an absolute folder stand alone.
    EXPECT_EQ(SoundModulePlaces("/usr/bin", "../lib/x86_64-linux-gnu/zarvo"),
              (Places{"/usr/bin/zarvo-sound.so",
                      "/usr/bin/../lib/x86_64-linux-gnu/zarvo/zarvo-sound.so"}));
    EXPECT_EQ(SoundModulePlaces("/", "../lib/zarvo/"),
              (Places{"/zarvo-sound.so", "/../lib/zarvo/zarvo-sound.so"}));
    EXPECT_EQ(SoundModulePlaces("/opt/z", "/usr/local/lib/zarvo"),
              (Places{"/opt/z/zarvo-sound.so", "/usr/local/lib/zarvo/zarvo-sound.so"}));
}

}  // namespace
}  // namespace zarvo::testing
