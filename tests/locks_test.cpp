// The real host's locks: one show per user and display, one sound per display,
// each a name that goes with its holder and that nobody else can take away.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/desktop/single_copy_lock.h"

namespace zarvo::testing {
namespace {

TEST(SingleCopyLock, OneNameForEverySpellingOfADisplay) {
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    const std::string thisMachine = std::string(host) + ":12.1";
    struct Case {
        const char* display;
        const char* name;
    };
    const Case cases[] = {
        {":0", "zarvo-1000-:0"},
        {":0.0", "zarvo-1000-:0"},
        {":0.1", "zarvo-1000-:0"},
        {"unix:0", "zarvo-1000-:0"},
        {"unix:0.2", "zarvo-1000-:0"},
        {":12", "zarvo-1000-:12"},
        // The number is read as a number.
        {":012", "zarvo-1000-:12"},
        {":00012.0", "zarvo-1000-:12"},
        {":00", "zarvo-1000-:0"},
        {":1x2", "zarvo-1000-:1x2"},
        // This machine by any of its names, over TCP or not, is the local server.
        {"localhost:12", "zarvo-1000-:12"},
        {"LocalHost:012.0", "zarvo-1000-:12"},
        {"127.0.0.1:12", "zarvo-1000-:12"},
        {"127.0.1.1:12", "zarvo-1000-:12"},
        {"::1:12", "zarvo-1000-:12"},
        {"[::1]:12", "zarvo-1000-:12"},
        {"::ffff:127.0.0.1:12", "zarvo-1000-:12"},
        {"tcp/localhost:12", "zarvo-1000-:12"},
        {"unix/:12", "zarvo-1000-:12"},
        {thisMachine.c_str(), "zarvo-1000-:12"},
        // Another machine is another server: names of its own.
        {"box.example:3", "zarvo-1000-box.example:3"},
        {"box.example:03", "zarvo-1000-box.example:3"},
        {"10.0.0.1:3", "zarvo-1000-10.0.0.1:3"},
        {"[2001:db8::1]:4", "zarvo-1000-%5B2001%3Adb8%3A%3A1%5D:4"},
        // Bytes that would make the name hard to read are escaped.
        {":0\n", "zarvo-1000-:0%0A"},
        {"caf\xc3\xa9:1", "zarvo-1000-caf%C3%A9:1"},
        {"", "zarvo-1000-:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        EXPECT_EQ(LockName(1000, c.display), c.name);
    }
    // Always short enough for a socket address, however long the display's name.
    EXPECT_EQ(LockName(1000, std::string(5000, 'x') + ":0").size(),
              sizeof(sockaddr_un::sun_path) - 1);
}

// A compositor's socket has one lock however $WAYLAND_DISPLAY reaches it: a
// name in the runtime folder, its path, or a link to it.
TEST(SingleCopyLock, OneNameForEveryWayToACompositorsSocket) {
    char folder[] = "/tmp/zarvo-lock-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string socket = std::string(folder) + "/wayland-7";
    const std::string link = std::string(folder) + "/link";
    ASSERT_EQ(close(creat(socket.c_str(), 0600)), 0);
    ASSERT_EQ(symlink(socket.c_str(), link.c_str()), 0);
    const char* before = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = before != nullptr ? before : "";
    setenv("XDG_RUNTIME_DIR", folder, 1);
    const std::string expected = "wayland:" + socket;
    for (const std::string& given : {std::string("wayland-7"), socket, link, std::string("link")}) {
        SCOPED_TRACE(given);
        EXPECT_EQ(WaylandLockDisplay(given), expected);
        EXPECT_TRUE(IsWaylandLockDisplay(WaylandLockDisplay(given)));
    }
    EXPECT_NE(WaylandLockDisplay("wayland-8"), expected);
    EXPECT_FALSE(IsWaylandLockDisplay(":0"));
    if (before != nullptr) {
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    } else {
        unsetenv("XDG_RUNTIME_DIR");
    }
    unlink(link.c_str());
    unlink(socket.c_str());
    rmdir(folder);
}

// A display name of this test's own, so runs side by side do not meet.
std::string Unique(const char* what) {
    return std::string("lock-test-") + what + "-" + std::to_string(getpid()) + ":0";
}

TEST(SingleCopyLock, ASecondTakerOfTheSameUserIsToldItIsHeld) {
    const std::string display = Unique("second");
    auto first = std::make_unique<SingleCopyLock>();
    ASSERT_TRUE(first->Take(display));
    EXPECT_TRUE(first->Take(display)) << "taken again by its holder";
    // Far more second starts than a listening queue holds, none of them accepted by hand.
    for (int i = 0; i < 300; ++i) {
        SingleCopyLock second;
        ASSERT_FALSE(second.Take(display)) << "attempt " << i;
        EXPECT_FALSE(second.Held());
    }
    // Other displays are other locks.
    SingleCopyLock elsewhere;
    EXPECT_TRUE(elsewhere.Take(Unique("elsewhere")));
    // Let go with its holder: the next start takes it.
    first.reset();
    SingleCopyLock next;
    EXPECT_TRUE(next.Take(display));
}

TEST(SingleCopyLock, ANameBoundByWhatDoesNotAnswerRefusesTheLock) {
    // A socket bound to the name that never listens: whose it is cannot be told.
    const std::string display = Unique("squatted");
    const AbstractAddress address(LockName(getuid(), display));
    const int squatter = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(squatter, 0);
    ASSERT_EQ(bind(squatter, address.Get(), address.length), 0);
    SingleCopyLock lock;
    const auto started = std::chrono::steady_clock::now();
    try {
        lock.Take(display);
        ADD_FAILURE() << "the lock was taken or said to be held";
    } catch (const LockRefused& e) {
        const std::string line = e.what();
        EXPECT_EQ(line.rfind("zarvo: ", 0), 0u) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_FALSE(lock.Held());
    close(squatter);
}

TEST(DisplaySoundLock, OneCopyADisplayPlaysUntilItEnds) {
    const std::string display = Unique("sound-one");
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
    EXPECT_TRUE(elsewhere.Mine(Unique("sound-elsewhere")));
    first.reset();
    EXPECT_TRUE(second.Mine(display));
}

TEST(DisplaySoundLock, ANameBoundByAnyoneElseKeepsTheCopySilent) {
    // As another user could: the name taken before any copy of ours starts.
    const std::string display = Unique("sound-squatted");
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
    EXPECT_EQ(LockName(1000, "localhost:00.1", "sound"), "zarvo-sound-1000-:0");
    EXPECT_NE(LockName(1000, ":0", "sound"), LockName(1000, ":0"));
}

}  // namespace
}  // namespace zarvo::testing
