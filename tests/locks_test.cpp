// The display's sound lock: one copy of the display modes on a display plays,
// whoever else holds the name keeps it silent, and the name goes with its holder.
#include "host/sdl/locks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace zarvo {
namespace {

// A display name of this test's own, so runs side by side do not meet.
std::string Unique(const char* what) {
    return std::string("sound-test-") + what + "-" + std::to_string(getpid()) + ":0";
}

TEST(DisplaySoundLock, OneCopyADisplayPlaysUntilItEnds) {
    const std::string display = Unique("one");
    auto first = std::make_unique<DisplaySoundLock>();
    ASSERT_TRUE(first->Mine(display));
    EXPECT_TRUE(first->Mine(display)) << "asked again by its holder";
    DisplaySoundLock second;
    EXPECT_FALSE(second.Mine(display));
    // Every screen of the display shares its sound.
    DisplaySoundLock otherScreen;
    EXPECT_FALSE(otherScreen.Mine(display + ".1"));
    // Another display is another lock.
    DisplaySoundLock elsewhere;
    EXPECT_TRUE(elsewhere.Mine(Unique("elsewhere")));
    first.reset();
    EXPECT_TRUE(second.Mine(display));
}

TEST(DisplaySoundLock, ANameBoundByAnyoneElseKeepsTheCopySilent) {
    // As another user could: the name taken before any copy of ours starts.
    const std::string display = Unique("squatted");
    const AbstractAddress address(LockName(getuid(), display, "sound"));
    const int squatter = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(squatter, 0);
    ASSERT_EQ(bind(squatter, address.Get(), address.length), 0);
    DisplaySoundLock lock;
    EXPECT_FALSE(lock.Mine(display));
    close(squatter);
    EXPECT_TRUE(lock.Mine(display));
}

TEST(LockName, KindsOfLockHaveNamesOfTheirOwn) {
    EXPECT_EQ(LockName(1000, ":0.1", "sound"), "zarvo-sound-1000-:0");
    EXPECT_NE(LockName(1000, ":0", "sound"), LockName(1000, ":0"));
}

}  // namespace
}  // namespace zarvo
