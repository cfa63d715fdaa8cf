// A descriptor's one owner: closed once, by whoever holds it last, and never
// by one that handed it on.
#include "host/unique_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>

namespace zarvo::testing {
namespace {

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST(UniqueFd, ClosedOnceByItsLastOwner) {
    PipeEnds ends = OpenPipe(O_CLOEXEC);
    ASSERT_TRUE(ends.Read && ends.Write);
    const int read = ends.Read.Get(), write = ends.Write.Get();
    {
        UniqueFd moved = std::move(ends.Read);
        EXPECT_FALSE(ends.Read);
        UniqueFd last;
        last = std::move(moved);
        EXPECT_EQ(last.Get(), read);
        EXPECT_TRUE(IsOpen(read));
    }
    EXPECT_FALSE(IsOpen(read));
    // Handed on: the new holder closes it.
    const int handed = ends.Write.Release();
    EXPECT_EQ(handed, write);
    ends.Write.Reset();
    EXPECT_TRUE(IsOpen(write));
    UniqueFd other(handed);
    other.Reset(-1);
    EXPECT_FALSE(IsOpen(write));
}

}  // namespace
}  // namespace zarvo::testing
