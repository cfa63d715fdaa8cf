// The command that detaches waits for its child's word, bounded: 0 once the
// show is up, the child's own status where it ends first, 1 past the bound
// with the child ended.
#include "host/detach.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

namespace zarvo {
namespace {

// A child running act with the pipe's write end (what it says its show is
// up on); the parent's wait on the read end, and the child reaped after.
int Waited(const std::function<void(int)>& act, double seconds, bool* killed = nullptr) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        act(ends[1]);
        _exit(0);
    }
    close(ends[1]);
    const int status = AwaitShown(ends[0], child, seconds);
    close(ends[0]);
    // A show that is up goes on after the wait: ended here.
    if (status == 0) kill(child, SIGTERM);
    int left = 0;
    const pid_t reaped = waitpid(child, &left, 0);
    if (killed != nullptr) *killed = reaped == child && WIFSIGNALED(left);
    return status;
}

TEST(Detach, ZeroOnceTheChildSaysItIsUpWhileItGoesOn) {
    const int status = Waited(
        [](int fd) {
            SetShownFd(UniqueFd(fd));
            SayShown();
            SayShown();  // said once only
            pause();     // the show goes on until ended
        },
        10);
    EXPECT_EQ(status, 0);
}

TEST(Detach, TheChildsOwnStatusWhereItEndsFirst) {
    for (int code : {0, 1, 3}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Waited([code](int) { _exit(code); }, 10), code);
    }
    EXPECT_EQ(Waited([](int) { raise(SIGKILL); }, 10), 128 + SIGKILL);
}

TEST(Detach, OnePastTheBoundWithTheChildEnded) {
    bool killed = false;
    testing::internal::CaptureStderr();
    const int status = Waited([](int) { pause(); }, 0.3, &killed);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(killed);
    EXPECT_EQ(said, "zarvo: the show did not come up within 0.3 s\n");
}

}  // namespace
}  // namespace zarvo
