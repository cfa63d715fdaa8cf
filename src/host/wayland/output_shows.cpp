#include "host/wayland/output_shows.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "host/desktop/clock.h"
#include "host/detach.h"
#include "host/signals.h"
#include "host/unique_fd.h"
#include "host/wayland/display.h"

namespace zarvo {

namespace {

// How long the shows get to end once asked, before they are killed.
constexpr double kEndingSeconds = 3;

struct Child {
    pid_t Pid = -1;
    UniqueFd Watch;  // a pidfd: readable once it has ended
    UniqueFd Shown;  // the pipe it says it is up on, until it has
    bool Up = false;  // said so, rather than closing the pipe unsaid
    std::string Output;
};

int StatusOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

class Shows {
public:
    Shows(std::unique_ptr<WaylandDisplay>& display, const RunModeRow& mode)
        : display_(display), mode_(mode), self_(getpid()) {}

    OutputShowsEnd Run();

private:
    // A show started on each output that has none; true in the child.
    bool StartMissing(OutputShowsEnd& child);
    bool Start(const Output& output, bool keyboard, OutputShowsEnd& child);
    // Every show asked to end, and waited for (killed past the bound).
    void EndAll();
    void Forget(Child& child);
    int Reap(Child& child);

    std::unique_ptr<WaylandDisplay>& display_;
    const RunModeRow& mode_;
    pid_t self_;
    std::vector<Child> children_;
    bool keyboardGiven_ = false;
};

bool Shows::StartMissing(OutputShowsEnd& child) {
    const Outputs& outputs = display_->Monitors();
    // The keyboard for the show of the output the monitor rule picks.
    const Output* first = outputs.ShowOutput();
    for (const auto& output : outputs.All()) {
        if (!output->Described || output->Label.empty() || output->Width <= 0) continue;
        const bool running = std::any_of(children_.begin(), children_.end(),
                                         [&](const Child& c) { return c.Output == output->Label; });
        if (running) continue;
        const bool keyboard = !keyboardGiven_ && output.get() == first;
        if (Start(*output, keyboard, child)) return true;
        keyboardGiven_ = keyboardGiven_ || keyboard;
    }
    return false;
}

bool Shows::Start(const Output& output, bool keyboard, OutputShowsEnd& child) {
    PipeEnds shown = OpenPipe(O_CLOEXEC);
    if (!shown.Read) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // Ends with this process, however it ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != self_) _exit(0);
        shown.Read.Reset();
        for (Child& other : children_) Forget(other);
        // The connection is this process's: never written to from the
        // child, not even by its destructor's requests, so let go of unused
        // and its descriptor closed here.
        UniqueFd(display_->Fd()).Reset();
        (void)display_.release();
        ForgetSignals();
        ForgetShown();  // not this process's to say
        SetShownFd(std::move(shown.Write));
        child.Child = true;
        child.Output = output.Label;
        child.Keyboard = keyboard;
        return true;
    }
    // The child's the only write end left: its end closes the pipe.
    shown.Write.Reset();
    Child made;
    made.Pid = pid;
    made.Watch.Reset(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    made.Shown = std::move(shown.Read);
    made.Output = output.Label;
    children_.push_back(std::move(made));
    return false;
}

void Shows::Forget(Child& child) {
    child.Watch.Reset();
    child.Shown.Reset();
}

int Shows::Reap(Child& child) {
    int status = 0;
    const pid_t got = waitpid(child.Pid, &status, 0);
    Forget(child);
    return got == child.Pid ? StatusOf(status) : 1;
}

void Shows::EndAll() {
    for (const Child& child : children_) kill(child.Pid, SIGTERM);
    const double until = MonotonicNow() + kEndingSeconds;
    for (Child& child : children_) {
        pollfd ended{child.Watch.Get(), POLLIN, 0};
        const double left = until - MonotonicNow();
        if (!child.Watch || poll(&ended, 1, std::max(0, static_cast<int>(left * 1000))) <= 0) {
            kill(child.Pid, SIGKILL);
        }
        Reap(child);
    }
    children_.clear();
}

OutputShowsEnd Shows::Run() {
    OutputShowsEnd end;
    if (StartMissing(end)) return end;
    bool told = !ShownAwaited();
    for (;;) {
        if (!told && std::all_of(children_.begin(), children_.end(),
                                 [](const Child& c) { return c.Up; })) {
            SayShown();
            told = true;
        }
        std::vector<pollfd> watched{{display_->Fd(), POLLIN, 0}, {CloseRequestFd(), POLLIN, 0}};
        for (const Child& child : children_) {
            watched.push_back({child.Watch.Get(), POLLIN, 0});
            watched.push_back({child.Shown.Get(), POLLIN, 0});
        }
        display_->Flush();
        if (poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) break;
        if (TakeCloseRequest()) {
            EndAll();
            if (mode_.Signals == SignalMode::DisplayMode) {
                // As a display mode must: dead of the signal.
                signal(SIGTERM, SIG_DFL);
                raise(SIGTERM);
            }
            return end;
        }
        if ((watched[0].revents & POLLIN) != 0 && !display_->ReadWhatCame()) {
            // The compositor gone: the shows go with it.
            EndAll();
            return end;
        }
        for (std::size_t i = 0; i < children_.size(); ++i) {
            Child& child = children_[i];
            if ((watched[2 + 2 * i + 1].revents & (POLLIN | POLLHUP)) != 0 && child.Shown) {
                char byte = 0;
                // Closed with nothing said, it is ending: its end says the rest.
                child.Up = read(child.Shown.Get(), &byte, 1) == 1;
                child.Shown.Reset();
            }
        }
        for (std::size_t i = 0; i < children_.size(); ++i) {
            if ((watched[2 + 2 * i].revents & POLLIN) == 0) continue;
            Child ended = std::move(children_[i]);
            children_.erase(children_.begin() + static_cast<long>(i));
            const int status = Reap(ended);
            // Gone with its output, as the compositor now says, it takes no
            // other with it; ended for its own reasons (input, a locker, a
            // failure), it ends them all where input ends the mode or it failed.
            display_->Roundtrip(DisplayAnswerSeconds);
            const bool outputThere = display_->Monitors().Named(ended.Output) != nullptr;
            if (outputThere && (mode_.InputEnds || status != 0)) {
                EndAll();
                end.Status = status;
                return end;
            }
            break;  // the indices above are stale now
        }
        if (StartMissing(end)) return end;
        if (children_.empty() && mode_.InputEnds) return end;
    }
    EndAll();
    end.Status = 1;
    return end;
}

}  // namespace

OutputShowsEnd RunOutputShows(std::unique_ptr<WaylandDisplay>& display, const RunModeRow& mode) {
    return Shows(display, mode).Run();
}

}  // namespace zarvo
