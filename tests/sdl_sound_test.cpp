/*
 * Checks sound from the choice of device format to a playing loop, without needing sound hardware.
 * The loading tests pass WAV data through Load to LoadSoundLoop, with a fake opener that notes the
 * request and answers in one of two formats. The playing tests instead use ALSA's null device,
 * chosen by an .asoundrc in a temporary home, which has to be written and named in HOME before
 * ALSA is opened. The last test drives the built module through ModuleSound.
 */
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/desktop/alsa_loop.h"
#include "host/desktop/module_sound.h"
#include "host/desktop/sound_loop.h"
#include "host/host.h"
#include "tests/wav_bytes.h"

namespace zarvo::testing {
namespace {

namespace fs = std::filesystem;

// A device that takes what it is asked, or converts all to 48 kHz float stereo.
enum class Device { AsAsked, FloatStereo48k };

struct Loaded {
    bool plays = false;
    bool asked = false;  // whether a device was opened at all
    // The format the loader requested and the one the opener granted; both stay zeroed when no
    // device was opened.
    SDL_AudioSpec want{}, have{};
    std::size_t size = 0;
};

// The opener writes into r while LoadSoundLoop runs, so the request is kept even if loading then
// fails. Only the loop's size is copied out, as the loop itself ends with this call.
Loaded Load(SDL_RWops* file, Device device) {
    Loaded r;
    const OpenSoundDevice open = [&](const SDL_AudioSpec& want, SDL_AudioSpec& have) {
        r.asked = true;
        r.want = want;
        // Starting from the request leaves the fields that aren't overridden below, such as the
        // buffer length, as they were asked.
        have = want;
        if (device == Device::FloatStereo48k) {
            have.freq = 48000;
            have.format = AUDIO_F32SYS;
            have.channels = 2;
        }
        r.have = have;
        return true;
    };
    SoundLoop loop;
    r.plays = LoadSoundLoop(file, open, loop);
    r.size = loop.size;
    return r;
}

Loaded Load(const Bytes& bytes, Device device = Device::AsAsked) {
    // SDL reads straight from the caller's memory and makes no copy, so the bytes must outlive the
    // load; a temporary passed as the argument does.
    return Load(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), device);
}

// Sample data that varies, so it isn't silence. The cast keeps the low byte: index 37 gives 259,
// stored as 3.
Bytes Ramp(std::size_t n) {
    Bytes b(n, '\0');
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<char>(i * 7);
    return b;
}

TEST(SoundDevice, AskedAtAUsualRateWithBuffersOfAtMost20Ms) {
    struct Case {
        int fileRate, rate;
        Uint16 frames;
    };
    // Each buffer is the largest power of two lasting no more than 20 ms: at 44100 Hz 512 frames
    // last 11.6 ms, while 1024 would last 23.2. Rates such as 1, 44101 or 2000000 are replaced by
    // 48000 and get its 512 frames.
    for (const auto& c : {Case{44100, 44100, 512}, Case{48000, 48000, 512}, Case{22050, 22050, 256},
                          Case{8000, 8000, 128}, Case{192000, 192000, 2048}, Case{1, 48000, 512},
                          Case{100, 48000, 512}, Case{1000, 48000, 512}, Case{44101, 48000, 512},
                          Case{2000000, 48000, 512}}) {
        SCOPED_TRACE(c.fileRate);
        const SDL_AudioSpec want = WantedDeviceSpec(c.fileRate, AUDIO_S16LSB, 2);
        EXPECT_EQ(want.freq, c.rate);
        EXPECT_EQ(want.samples, c.frames);
        EXPECT_LE(want.samples * 1000.0 / want.freq, 20.0);
        EXPECT_EQ(want.format, AUDIO_S16LSB);
        EXPECT_EQ(want.channels, 2);
    }
}

TEST(SoundDevice, ALSAUnlessSDLsAudioIsToldToUseADriverOfItsOwn) {
    const struct {
        const char* driver;
        bool alsa;
    } cases[] = {{nullptr, true}, {"", true},       {"alsa", true},       {"ALSA", true},
                 {"disk", false}, {"dummy", false}, {"pulseaudio", false}};
    // An unset or empty driver name counts as no choice, and the case of the letters doesn't
    // matter.
    for (const auto& c : cases) {
        EXPECT_EQ(SoundOnAlsa(c.driver), c.alsa) << (c.driver ? c.driver : "(unset)");
    }
}

// ALSA's null device, through a home of the test's own: it takes whatever it is asked.
TEST(SoundDevice, ALSAIsAskedForPeriodsOfAQuarterSecondAndAStopEndsThePlaying) {
    const fs::path home = fs::temp_directory_path() / ("zarvo-alsa-" + std::to_string(::getpid()));
    fs::create_directories(home);
    // The unnamed stream closes at the end of the statement, so the file is complete before ALSA
    // reads it.
    std::ofstream(home / ".asoundrc") << "pcm.!default { type null }\n";
    ::setenv("HOME", home.c_str(), 1);
    for (const int rate : {8000, 44100, 48000}) {
        SCOPED_TRACE(rate);
        AlsaLoop alsa;
        SDL_AudioSpec want = WantedDeviceSpec(rate, AUDIO_S16LSB, 2), have{};
        ASSERT_TRUE(alsa.Open(want, have));
        EXPECT_EQ(have.freq, rate);
        EXPECT_EQ(have.format, AUDIO_S16LSB);
        EXPECT_EQ(have.channels, 2);
        // The 1 taken off allows for a period rounded down to whole frames.
        EXPECT_GE(have.samples, kAlsaPeriodSeconds * rate - 1);
        // 1000 frames of 4 bytes, fewer than a quarter second holds even at 8000 Hz (2000 frames),
        // so the loop has to wrap round within a period.
        const Bytes loop = Ramp(4 * 1000);
        ASSERT_TRUE(alsa.Play(reinterpret_cast<const std::uint8_t*>(loop.data()), loop.size()));
        // The null device takes the loop as fast as it is written; a stop
        // must still find the thread waiting for its next period.
        alsa.Stop();
    }
    fs::remove_all(home);
}

TEST(SoundLoading, ALowRateFileIsResampledToTheDevicesRateAtSmallCost) {
    struct Case {
        int rate;
        std::size_t frames;
    };
    for (const auto& c : {Case{1, 1}, Case{100, 100}, Case{1000, 1000}, Case{1, 3}}) {
        SCOPED_TRACE(c.rate);
        const Loaded r = Load(Wav(1, 1, c.rate, 16, 2, Ramp(2 * c.frames)));
        ASSERT_TRUE(r.plays);
        // Multiplying before dividing keeps the integer sum exact: 3 frames at 1 Hz become 144000
        // frames, or 288000 bytes of 16-bit mono.
        EXPECT_EQ(r.want.freq, 48000);
        // Every file frame becomes 48000 / rate device frames, the loop whole.
        EXPECT_EQ(r.size, c.frames * 48000 / c.rate * 2);
    }
}

TEST(SoundLoading, AFileWhoseDecodingWouldPassTheBoundIsRefusedBeforeAnyDevice) {
    // 255 MiB of IMA ADPCM, sparse on disk: decoded it would be over 1 GiB.
    const fs::path path =
        fs::temp_directory_path() / ("zarvo-sound-" + std::to_string(::getpid()) + ".wav");
    const std::uint64_t data = std::uint64_t{255} << 20;
    {
        // In a 256-byte mono block the 4-byte header carries the first sample and the other 252
        // bytes two each, hence 505.
        Bytes head = Wav(0x11, 1, 22050, 4, 256, "", Le(505, 2));
        // The RIFF size at offset 4 leaves out the first 8 bytes of the file. With no data given,
        // the data chunk's own size is the last 4 bytes of the header.
        head.replace(4, 4, Le(head.size() - 8 + data, 4));
        head.replace(head.size() - 4, 4, Le(data, 4));
        std::ofstream(path, std::ios::binary) << head;
        // Lengthening the file makes it match its header without writing the data out.
        fs::resize_file(path, head.size() + data);
    }
    const Loaded r = Load(SDL_RWFromFile(path.c_str(), "rb"), Device::AsAsked);
    fs::remove(path);
    EXPECT_FALSE(r.plays);
    // Shows that the refusal came from the file alone, before the opener was called.
    EXPECT_FALSE(r.asked);
}

TEST(SoundLoading, AConversionThatWouldPassTheBoundIsRefusedBeforeDecoding) {
    // 100 MiB of 8-bit mono at 8 kHz is 800 MiB as 48 kHz float stereo.
    const std::uint64_t data = std::uint64_t{100} << 20;
    Bytes head = Wav(1, 1, 8000, 8, 1, "");
    head.replace(4, 4, Le(head.size() - 8 + data, 4));
    head.replace(head.size() - 4, 4, Le(data, 4));
    Bytes file = head + Bytes(data, '\x80');
    EXPECT_TRUE(Load(file, Device::AsAsked).plays);
    // Each one-byte file frame would become 6 device frames of 8 bytes, 48 bytes in all; the same
    // file is accepted above when the device grants the request.
    EXPECT_FALSE(Load(file, Device::FloatStereo48k).plays);
}

// Every file in the folder, loaded on both kinds of device, with the verdict its
// name begins with: plays- or refused-, or, in the corpus, plays.
void LoadsAsNamed(const fs::path& folder, bool allPlay) {
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name[0] == '.') continue;
        ++files;
        SCOPED_TRACE(name);
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const bool plays = allPlay || name.rfind("plays-", 0) == 0;
        if (!allPlay) {
            // Without this a misnamed file would pass for one expected to be refused.
            ASSERT_TRUE(plays || name.rfind("refused-", 0) == 0);
        }
        for (const Device device : {Device::AsAsked, Device::FloatStereo48k}) {
            const Loaded r = Load(bytes, device);
            EXPECT_EQ(r.plays, plays) << (device == Device::AsAsked ? "as asked" : "48k float");
            if (r.plays) {
                const std::size_t frame = SDL_AUDIO_BITSIZE(r.have.format) / 8 * r.have.channels;
                // A loop ending partway through a frame would put the channels out of step at the
                // seam. For float stereo a frame is 8 bytes.
                EXPECT_EQ(r.size % frame, 0u);
            }
        }
    }
    // An empty folder would otherwise pass with nothing tested.
    EXPECT_GT(files, 0);
}

TEST(SoundLoading, EveryEncodingOfTheFuzzCorpusPlays) {
    LoadsAsNamed(fs::path(ZARVO_SOURCE_DIR) / "fuzz/corpus/sound", true);
}

TEST(SoundLoading, EveryInputThatOnceFoundAFaultLoadsWithTheRightVerdict) {
    LoadsAsNamed(fs::path(ZARVO_SOURCE_DIR) / "fuzz/regressions", false);
}

// The module as built, through the program's own loading, on ALSA's null device.
TEST(SoundModule, TheBuiltModuleLoadsAndLoopsAFileOnALSA) {
    const fs::path home =
        fs::temp_directory_path() / ("zarvo-module-alsa-" + std::to_string(::getpid()));
    fs::create_directories(home);
    std::ofstream(home / ".asoundrc") << "pcm.!default { type null }\n";
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("SDL_AUDIODRIVER");
    // A tenth of a second of 16-bit stereo: 4410 frames of 4 bytes.
    std::ofstream(home / "zarvo.wav", std::ios::binary) << Wav(1, 2, 44100, 16, 4, Ramp(4 * 4410));
    // Declared before the sound object, whose callback refers to it, so that it is destroyed after
    // it.
    std::vector<std::string> said;
    ModuleSound sound({ZARVO_SOUND_MODULE}, nullptr,
                      [&](const std::string& line) { said.push_back(line); });
    EXPECT_EQ(sound.Play((home / "zarvo.wav").c_str(), SND_ASYNC + SND_LOOP + SND_FILENAME), 1);
    EXPECT_EQ(sound.Play("", SND_NODEFAULT + SND_FILENAME), 1);
    // Comparing with an empty list, rather than testing for emptiness, prints whatever was said
    // when the check fails.
    EXPECT_EQ(said, std::vector<std::string>{});
    fs::remove_all(home);
}

}  // namespace
}  // namespace zarvo::testing
