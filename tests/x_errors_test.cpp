// The X errors the program expects, on a server of the test's own: noted
// where asked for, nested, per connection; a watched window's, passed over;
// any other, the end of the process as Xlib makes it.
// GoogleTest before Xlib, whose None would stand for 0 in GoogleTest's own names.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
// clang-format on
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "host/x11/x11.h"

namespace zarvo {
namespace {

// An Xvfb on a display number it picks itself, for as long as this lives.
class OwnServer {
public:
    OwnServer() {
        int ends[2];
        if (pipe(ends) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ends[0]);
            const std::string fd = std::to_string(ends[1]);
            // Gone with the test, however the test ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            // Its output is not the test's: a server left behind would hold it open.
            const int nowhere = open("/dev/null", O_RDWR);
            for (int fd = 0; fd <= 2; ++fd) dup2(nowhere, fd);
            execlp("Xvfb", "Xvfb", "-screen", "0", "320x240x24", "-nolisten", "tcp", "-displayfd",
                   fd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ends[1]);
        char number[16] = {};
        std::size_t got = 0;
        while (got + 1 < sizeof number) {
            const ssize_t n = read(ends[0], number + got, sizeof number - 1 - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
            if (number[got - 1] == '\n') break;
        }
        close(ends[0]);
        if (got > 1 && number[got - 1] == '\n') {
            number[got - 1] = '\0';
            std::snprintf(name_, sizeof name_, ":%s", number);
        }
    }
    ~OwnServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Empty when no server started.
    std::string Name() const { return name_; }

private:
    pid_t pid_ = -1;
    char name_[24] = {};
};

// A window id that names nothing on the server.
constexpr unsigned long kNoWindow = 0x1fffff0;

// A request about a window that is not there, answered with BadWindow.
void AskAboutNothing(Display* display) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, kNoWindow, &attributes);
}

class XErrors : public ::testing::Test {
protected:
    void SetUp() override {
        if (server_.Name().empty()) GTEST_SKIP() << "no Xvfb to run";
        display_ = XOpenDisplay(server_.Name().c_str());
        ASSERT_NE(display_, nullptr);
        ExpectXErrors();
    }
    void TearDown() override {
        if (display_ != nullptr) XCloseDisplay(display_);
    }

    OwnServer server_;
    Display* display_ = nullptr;
};

TEST_F(XErrors, AreNotedWhereAskedForAndNest) {
    const XErrorsNoted outer(display_);
    {
        const XErrorsNoted inner(display_);
        EXPECT_FALSE(inner.Any());
        AskAboutNothing(display_);
        EXPECT_TRUE(inner.Any());
    }
    // What the inner one noted happened within the outer one too, and a
    // second inner one starts afresh without clearing it.
    EXPECT_TRUE(outer.Any());
    const XErrorsNoted again(display_);
    EXPECT_FALSE(again.Any());
    EXPECT_TRUE(outer.Any());
}

TEST_F(XErrors, OnOneConnectionAreNotNotedOnAnother) {
    Display* other = XOpenDisplay(server_.Name().c_str());
    ASSERT_NE(other, nullptr);
    {
        const XErrorsNoted here(display_);
        const XErrorsNoted there(other);
        AskAboutNothing(other);
        XSync(other, False);
        EXPECT_TRUE(there.Any());
        EXPECT_FALSE(here.Any());
    }
    XCloseDisplay(other);
}

TEST_F(XErrors, AboutAWatchedWindowAreItsEndNotTheProcesss) {
    const WatchedWindow watched(display_, kNoWindow);
    EXPECT_FALSE(watched.Gone());
    XMapWindow(display_, kNoWindow);
    XSync(display_, False);
    EXPECT_TRUE(watched.Gone());
}

TEST_F(XErrors, OfAnyOtherKindEndTheProcessAsXlibDoes) {
    // Forked here, on this connection: the child makes no server of its own.
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string name = server_.Name();
    EXPECT_EXIT(
        {
            Display* own = XOpenDisplay(name.c_str());
            AskAboutNothing(own);
            XSync(own, False);
            _exit(0);
        },
        ::testing::ExitedWithCode(1), "BadWindow");
}

}  // namespace
}  // namespace zarvo
