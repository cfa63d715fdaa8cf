// The locks of the real host: the display's sound lock is one for every
// screen of a display, and the lock files are taken once.
#include "host/sdl/locks.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zarvo {
namespace {

TEST(DisplayLockName, OneForEveryScreenOfADisplay) {
    struct Case {
        const char* display;
        const char* name;
    };
    const Case cases[] = {
        {":0", "_0"},
        {":0.0", "_0"},
        {":0.1", "_0"},
        {":12.3", "_12"},
        {":1", "_1"},
        {"localhost:10.0", "localhost_10"},
        {"host.example:2", "host.example_2"},
        {"host.example:2.1", "host.example_2"},
        {"/tmp/launch-ab/org.xquartz:0", "_tmp_launch-ab_org.xquartz_0"},
        {"unix:0.x", "unix_0.x"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DisplayLockName(c.display), c.name) << c.display;
    }
}

TEST(TakeLock, HeldUntilClosed) {
    char folder[] = "/tmp/zarvo-locks-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string earlier = runtime != nullptr ? runtime : "";
    setenv("XDG_RUNTIME_DIR", folder, 1);
    int first = -1, second = -1, third = -1;
    EXPECT_EQ(TakeLock("a.lock", first), LockTaken::Now);
    EXPECT_GE(first, 0);
    // flock belongs to the open file: a second open, even in this process, is refused.
    EXPECT_EQ(TakeLock("a.lock", second), LockTaken::Elsewhere);
    EXPECT_EQ(second, -1);
    EXPECT_EQ(TakeLock("b.lock", third), LockTaken::Now);
    close(first);
    EXPECT_EQ(TakeLock("a.lock", second), LockTaken::Now);
    close(second);
    close(third);
    std::remove((std::string(folder) + "/a.lock").c_str());
    std::remove((std::string(folder) + "/b.lock").c_str());
    rmdir(folder);
    if (runtime != nullptr) {
        setenv("XDG_RUNTIME_DIR", earlier.c_str(), 1);
    } else {
        unsetenv("XDG_RUNTIME_DIR");
    }
}

}  // namespace
}  // namespace zarvo
