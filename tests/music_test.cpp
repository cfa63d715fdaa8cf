#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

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

class Music : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("zarvo-music-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        show_.host->SetExecutableFolder(folder_.string());
    }
    void TearDown() override { fs::remove_all(folder_); }

    void Load() {
        show_.form->Form_Load();
        sounds_ = show_.host->CallsNamed("sndPlaySoundA");
    }

    fs::path folder_;
    Show show_;
    std::vector<HostCall> sounds_;
};

TEST_F(Music, NoFileMeansNoSoundCallAtStartOrEnd) {
    Load();
    EXPECT_EQ(show_.form->MusicOn, 0);
    EXPECT_TRUE(sounds_.empty());
    EXPECT_TRUE(show_.Ended([&] { show_.form->Form_Click(); }));
    EXPECT_TRUE(show_.host->CallsNamed("sndPlaySoundA").empty());
}

TEST_F(Music, ADirectoryOrADanglingLinkIsNoSoundFile) {
    fs::create_directory(folder_ / "zarvo.wav");
    Load();
    EXPECT_EQ(show_.form->MusicOn, 0);
    EXPECT_TRUE(sounds_.empty());

    Show other;
    fs::remove(folder_ / "zarvo.wav");
    fs::create_symlink(folder_ / "gone.wav", folder_ / "zarvo.wav");
    other.host->SetExecutableFolder(folder_.string() + "/");
    other.form->Form_Load();
    EXPECT_EQ(other.form->MusicOn, 0);
    EXPECT_TRUE(other.host->CallsNamed("sndPlaySoundA").empty());
}

TEST_F(Music, APresentFileStartsLoopingAndIsStoppedAtTheEnd) {
    std::ofstream(folder_ / "zarvo.wav") << "RIFF";
    Load();
    ASSERT_EQ(sounds_.size(), 1u);
    EXPECT_EQ(sounds_[0].Text, (folder_ / "zarvo.wav").string());
    EXPECT_EQ(sounds_[0].Args[0], 0x00020009);
    EXPECT_EQ(show_.form->MusicOn, 1);
    EXPECT_TRUE(show_.Ended([&] { show_.form->Form_KeyDown(13, 0); }));
    const auto all = show_.host->CallsNamed("sndPlaySoundA");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].Text, "");
    EXPECT_EQ(all[1].Args[0], 0x00020002);
}

TEST_F(Music, OnlyARaisedFailureLeavesMusicOff) {
    std::ofstream(folder_ / "zarvo.wav") << "RIFF";
    struct Case {
        HeadlessHost::SoundBehaviour behaviour;
        int musicOn;
        std::size_t callsAtEnd;
    };
    for (const auto& c : {Case{HeadlessHost::SoundBehaviour::ReturnFailure, 1, 2},
                          Case{HeadlessHost::SoundBehaviour::Throw, 0, 1}}) {
        Show show;
        show.host->SetExecutableFolder(folder_.string());
        show.host->SetSoundBehaviour(c.behaviour);
        show.form->Form_Load();
        EXPECT_EQ(show.form->MusicOn, c.musicOn);
        show.host->SetSoundBehaviour(HeadlessHost::SoundBehaviour::Succeed);
        EXPECT_TRUE(show.Ended([&] { show.form->Form_Click(); }));
        EXPECT_EQ(show.host->CallsNamed("sndPlaySoundA").size(), c.callsAtEnd);
    }
}

TEST_F(Music, AFailingExistenceTestStillTriesTheSoundButLeavesMusicOff) {
    show_.host->SetFileExistsThrows(true);
    Load();
    EXPECT_EQ(sounds_.size(), 1u);
    EXPECT_EQ(show_.form->MusicOn, 0);
}

TEST_F(Music, TheSoundStartsBeforeTheWindowShows) {
    std::ofstream(folder_ / "zarvo.wav") << "RIFF";
    show_.host->InputAtTime(HeadlessHost::Input::Key, 0.5);
    show_.Run();
    const auto calls = show_.host->Calls();
    EXPECT_LT(Find(calls, "sndPlaySoundA"), Find(calls, "ShowForm"));
}

}  // namespace
}  // namespace zarvo::testing
