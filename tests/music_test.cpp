/*
 * Checks which music file the show picks and what it asks the host to play. The first tests call
 * the path functions alone; the rest load the form on a headless host that records its calls, then
 * read those records back. Loading the form tries the candidate files, makes at most one start
 * call and sets MusicOn. MusicOn then decides whether the end of the show sends a stop, so most
 * tests compare the calls after loading with those after the end. The host's folder, sound choice
 * and failure settings have to be in place before Form_Load.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "host/files.h"
#include "music/music_path.h"
#include "tests/show_fixture.h"

namespace zarvo::testing {
namespace {

namespace fs = std::filesystem;

TEST(MusicPath, AddsTheSeparatorOnlyWhenMissing) {
    EXPECT_EQ(MusicPath("/opt/zarvo"), "/opt/zarvo/zarvo.wav");
    EXPECT_EQ(MusicPath("/opt/zarvo/"), "/opt/zarvo/zarvo.wav");
    EXPECT_EQ(MusicPath("/"), "/zarvo.wav");
}

TEST(MusicPath, TheFilesToTryFollowTheChoice) {
    const std::vector<std::string> places{"/home/u/.config/zarvo/zarvo.wav",
                                          "/usr/share/zarvo/zarvo.wav"};
    using Paths = std::vector<std::string>;
    // A search tries the program's own folder first, then the places in the order given.
    EXPECT_EQ(MusicPaths({SoundChoice::Search, "", places}, "/opt/zarvo"),
              (Paths{"/opt/zarvo/zarvo.wav", places[0], places[1]}));
    EXPECT_EQ(MusicPaths({SoundChoice::Search, "", {}}, "/"), Paths{"/zarvo.wav"});
    // A named file is used as given, not joined to the program's folder, and the places are
    // ignored.
    EXPECT_EQ(MusicPaths({SoundChoice::Named, "loop.wav", places}, "/opt"), Paths{"loop.wav"});
    EXPECT_EQ(MusicPaths({SoundChoice::Silent, "", places}, "/opt"), Paths{});
}

TEST(MusicPath, TheUsersPlaceFollowsTheBaseDirectoryRulesAndTheSystemsComesLast) {
    struct Case {
        const char* xdgConfigHome;
        const char* home;
        std::vector<std::string> places;
    };
    const std::string system = "/usr/share/zarvo/zarvo.wav";
    // A home folder has to be absolute too: "home" with no $XDG_CONFIG_HOME leaves only the
    // system's place, just as no home at all does.
    const Case cases[] = {
        {"/srv/conf", "/home/u", {"/srv/conf/zarvo/zarvo.wav", system}},
        {nullptr, "/home/u", {"/home/u/.config/zarvo/zarvo.wav", system}},
        // A relative or empty $XDG_CONFIG_HOME is passed over for the default.
        {"conf", "/home/u", {"/home/u/.config/zarvo/zarvo.wav", system}},
        {"", "/home/u", {"/home/u/.config/zarvo/zarvo.wav", system}},
        {"/srv/conf", nullptr, {"/srv/conf/zarvo/zarvo.wav", system}},
        // Without either, only the system's place.
        {nullptr, nullptr, {system}},
        {nullptr, "home", {system}},
        {"", "", {system}},
    };
    for (const Case& c : cases) {
        // Either pointer may be null, and a std::string must not be built from null.
        SCOPED_TRACE(std::string(c.xdgConfigHome ? c.xdgConfigHome : "(unset)") + " " +
                     (c.home ? c.home : "(unset)"));
        EXPECT_EQ(SoundPlaces(c.xdgConfigHome, c.home), c.places);
    }
}

class Music : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests running side by side out of each other's
        // files.
        folder_ = fs::temp_directory_path() /
                  ("zarvo-music-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // Form_Load looks for the file here, so the folder must be set before Load is called.
        show_.host->SetExecutableFolder(folder_.string());
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Kept apart from SetUp so that a test can first place files and set up the host.
    void Load() {
        show_.form->Form_Load();
        // A copy of the calls made so far. The stop sent at the end is not in it, so tests that
        // look for one ask the host again.
        sounds_ = show_.host->CallsOf<calls::sndPlaySoundA>();
    }

    fs::path folder_;
    Show show_;
    std::vector<calls::sndPlaySoundA> sounds_;
};

TEST_F(Music, NoFileMeansNoSoundCallAtStartOrEnd) {
    Load();
    EXPECT_EQ(show_.form->MusicOn, 0);
    EXPECT_TRUE(sounds_.empty());
    EXPECT_TRUE(show_.Ended([&] { show_.form->Form_Click(); }));
    // With MusicOn at 0 there is nothing to stop, so the end adds no call.
    EXPECT_TRUE(show_.host->CallsOf<calls::sndPlaySoundA>().empty());
}

TEST_F(Music, ADirectoryOrADanglingLinkIsNoSoundFile) {
    fs::create_directory(folder_ / "zarvo.wav");
    Load();
    EXPECT_EQ(show_.form->MusicOn, 0);
    EXPECT_TRUE(sounds_.empty());

    // A second show, because the first has already loaded and made its choice.
    Show other;
    fs::remove(folder_ / "zarvo.wav");
    // The target is never created, so the link exists but leads to no file.
    fs::create_symlink(folder_ / "gone.wav", folder_ / "zarvo.wav");
    // The trailing slash also takes the path through the case where no separator is to be added.
    other.host->SetExecutableFolder(folder_.string() + "/");
    other.form->Form_Load();
    EXPECT_EQ(other.form->MusicOn, 0);
    EXPECT_TRUE(other.host->CallsOf<calls::sndPlaySoundA>().empty());
}

TEST_F(Music, APresentFileStartsLoopingAndIsStoppedAtTheEnd) {
    // Four bytes are enough here: the start is judged by the recorded call, not by anything heard.
    std::ofstream(folder_ / "zarvo.wav") << "RIFF";
    Load();
    ASSERT_EQ(sounds_.size(), 1u);
    EXPECT_EQ(sounds_[0].Path, (folder_ / "zarvo.wav").string());
    EXPECT_EQ(sounds_[0].Flags, SND_FILENAME | SND_LOOP | SND_ASYNC);
    EXPECT_EQ(show_.form->MusicOn, 1);
    EXPECT_TRUE(show_.Ended([&] { show_.form->Form_KeyDown(13, 0); }));
    const auto all = show_.host->CallsOf<calls::sndPlaySoundA>();
    ASSERT_EQ(all.size(), 2u);
    // A stop is the same call with an empty path and neither the loop nor the async flag.
    EXPECT_EQ(all[1].Path, "");
    EXPECT_EQ(all[1].Flags, SND_FILENAME | SND_NODEFAULT);
}

TEST_F(Music, OnlyARaisedFailureLeavesMusicOff) {
    std::ofstream(folder_ / "zarvo.wav") << "RIFF";
    struct Case {
        HeadlessHost::SoundBehaviour behaviour;
        int musicOn;
        // Counts the start attempt as well: 2 is a start and a stop, 1 a start that raised and so
        // was never followed by a stop.
        std::size_t callsAtEnd;
    };
    // A start that merely returns failure still turns MusicOn to 1, so its stop is sent; only a
    // raised one leaves it at 0.
    for (const auto& c : {Case{HeadlessHost::SoundBehaviour::ReturnFailure, 1, 2},
                          Case{HeadlessHost::SoundBehaviour::Throw, 0, 1}}) {
        Show show;
        show.host->SetExecutableFolder(folder_.string());
        show.host->SetSoundBehaviour(c.behaviour);
        show.form->Form_Load();
        EXPECT_EQ(show.form->MusicOn, c.musicOn);
        // Set back so that a stop at the end cannot itself raise; what is counted then depends on
        // MusicOn alone.
        show.host->SetSoundBehaviour(HeadlessHost::SoundBehaviour::Succeed);
        EXPECT_TRUE(show.Ended([&] { show.form->Form_Click(); }));
        EXPECT_EQ(show.host->CallsOf<calls::sndPlaySoundA>().size(), c.callsAtEnd);
    }
}

TEST_F(Music, AFailingExistenceTestStillTriesTheSoundButLeavesMusicOff) {
    // No file is placed either, so the single call below comes from the failed test itself, not
    // from a file being found.
    show_.host->SetFileExistsThrows(true);
    Load();
    EXPECT_EQ(sounds_.size(), 1u);
    EXPECT_EQ(show_.form->MusicOn, 0);
}

// The program's own folder, the user's place and the system's, each with a file or
// not: the first that holds one is played, and only that one.
TEST_F(Music, TheFirstPlaceWithAFileIsPlayedInOrder) {
    const fs::path own = folder_ / "bin", user = folder_ / "config", system = folder_ / "share";
    for (const fs::path& place : {own, user, system}) fs::create_directories(place);
    // The program's own folder is not listed, since the search adds it in front from the
    // executable folder.
    const std::vector<std::string> places{(user / "zarvo.wav").string(),
                                          (system / "zarvo.wav").string()};
    struct Case {
        bool inOwn, inUser, inSystem;
        std::string played;  // empty: none
    };
    const std::string ownFile = (own / "zarvo.wav").string();
    const Case cases[] = {
        {true, true, true, ownFile},     {true, false, true, ownFile},
        {false, true, true, places[0]},  {false, true, false, places[0]},
        {false, false, true, places[1]}, {false, false, false, ""},
    };
    for (const Case& c : cases) {
        // The trace reads as three digits, own, user, system: 011 means only the program's own
        // folder is empty.
        SCOPED_TRACE(std::to_string(c.inOwn) + std::to_string(c.inUser) +
                     std::to_string(c.inSystem));
        for (const auto& [there, file] :
             {std::pair{c.inOwn, ownFile}, std::pair{c.inUser, places[0]},
              std::pair{c.inSystem, places[1]}}) {
            // Files from the case before are still there, so each place is cleared before it is
            // filled; removing a file that is absent is no error.
            fs::remove(file);
            if (there) std::ofstream(file) << "RIFF";
        }
        // A fresh show for each case, so the calls counted are this case's only.
        Show show;
        show.host->SetExecutableFolder(own.string());
        show.host->SetSound({SoundChoice::Search, "", places});
        show.form->Form_Load();
        const auto sounds = show.host->CallsOf<calls::sndPlaySoundA>();
        EXPECT_EQ(show.form->MusicOn, c.played.empty() ? 0 : 1);
        // An assertion that ends the test, since the code below reads the first element.
        ASSERT_EQ(sounds.size(), c.played.empty() ? 0u : 1u);
        if (!c.played.empty()) {
            EXPECT_EQ(sounds[0].Path, c.played);
        }
    }
}

// A place that is a directory or a link to nothing holds no file: the next is looked at.
TEST_F(Music, APlaceWithoutANormalFileIsPassedOver) {
    // This takes the program's own folder out of the running, so with the dangling link two
    // candidates fail before last.wav is reached.
    fs::create_directory(folder_ / "zarvo.wav");
    fs::create_symlink(folder_ / "gone.wav", folder_ / "dangling.wav");
    std::ofstream(folder_ / "last.wav") << "RIFF";
    show_.host->SetSound({SoundChoice::Search,
                          "",
                          {(folder_ / "dangling.wav").string(), (folder_ / "last.wav").string()}});
    Load();
    ASSERT_EQ(sounds_.size(), 1u);
    EXPECT_EQ(sounds_[0].Path, (folder_ / "last.wav").string());
}

TEST_F(Music, ANamedFileIsTheOnlyOneTriedAndSilenceTriesNone) {
    // Lies where a search would look first, so a named or silent case that fell back to searching
    // would play it and fail.
    std::ofstream(folder_ / "zarvo.wav") << "RIFF";
    std::ofstream(folder_ / "mine.wav") << "RIFF";
    const std::string mine = (folder_ / "mine.wav").string();
    struct Case {
        SoundChoice choice;
        std::string played;  // empty: none
    };
    const Case cases[] = {
        {{SoundChoice::Named, mine, {}}, mine},
        // A named file that is not there means silence, not the usual places.
        {{SoundChoice::Named, (folder_ / "absent.wav").string(), {}}, ""},
        {{SoundChoice::Silent, "", {mine}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice.File);
        Show show;
        show.host->SetExecutableFolder(folder_.string());
        show.host->SetSound(c.choice);
        show.form->Form_Load();
        EXPECT_EQ(show.form->MusicOn, c.played.empty() ? 0 : 1);
        const auto sounds = show.host->CallsOf<calls::sndPlaySoundA>();
        ASSERT_EQ(sounds.size(), c.played.empty() ? 0u : 1u);
        if (!c.played.empty()) {
            EXPECT_EQ(sounds[0].Path, c.played);
        }
        // A silent show sends no stop request at its end either.
        EXPECT_TRUE(show.Ended([&] { show.form->Form_Click(); }));
        // Two calls are the start and its stop.
        EXPECT_EQ(show.host->CallsOf<calls::sndPlaySoundA>().size(), c.played.empty() ? 0u : 2u);
    }
}

TEST_F(Music, TheSoundStartsBeforeTheWindowShows) {
    std::ofstream(folder_ / "zarvo.wav") << "RIFF";
    // Queued before Run, so that the input is waiting when the show reaches that time.
    show_.host->InputAtTime(HeadlessHost::Input::Key, 0.5);
    show_.Run();
    const auto made = show_.host->Calls();
    // Compares positions in the one list of recorded calls, so the order is checked rather than
    // the time.
    EXPECT_LT(Find<calls::sndPlaySoundA>(made), Find<calls::ShowForm>(made));
}

}  // namespace
}  // namespace zarvo::testing
