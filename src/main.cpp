// zarvo: the full-screen show on the Wayland compositor or the X display of the
// session, the same for an idle tool (-daemonize), the show in an ordinary X
// window of its own (-window), or, started the way screen savers start their
// display modes, the show inside an X window of theirs or, on Wayland, on the
// background of every output. How each runs is its row of the run modes'
// table (host/run_modes.h).
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/form1.h"
#include "command_line.h"
#include "host/compositor_socket.h"
#include "host/desktop/single_copy_lock.h"
#include "host/detach.h"
#include "host/files.h"
#include "host/quoted.h"
#include "host/x11/x_host.h"
#include "host/signals.h"
#include "host/start_errors.h"
#include "host/wayland/display.h"
#include "host/wayland/output_shows.h"
#include "host/wayland/wayland_host.h"

namespace {

// The sound the command line asked for; when it named none, where else sound
// files are kept.
zarvo::SoundChoice SoundOf(const zarvo::Invocation& invocation) {
    zarvo::SoundChoice sound = invocation.sound;
    if (sound.How == zarvo::SoundChoice::Search)
        sound.Places = zarvo::SoundPlaces(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    return sound;
}

// A host made by open, told the sound to play and whether to show the frame rate.
template <typename Made>
std::unique_ptr<zarvo::Host> Told(std::unique_ptr<Made> host, zarvo::SoundChoice sound,
                                  bool frameRate) {
    host->SetSound(std::move(sound));
    host->ShowFrameRate(frameRate);
    return host;
}

// The shows, one after another while each ends for a new size, on the host
// that open brings up; the exit status of the program.
int RunShows(const std::function<std::unique_ptr<zarvo::Host>()>& open) {
    try {
        const std::unique_ptr<zarvo::Host> host = open();
        while (zarvo::RunShow(*host) == zarvo::ShowEnd::Resized) {
        }
        return 0;
    } catch (const zarvo::WindowGone&) {
        // A display mode whose window went as it started: nothing to say.
        return 0;
    } catch (const zarvo::WindowUnusable& e) {
        std::fprintf(stderr, "zarvo: %s\n", e.what());
        return 2;
    } catch (const zarvo::HostUnavailable& e) {
        std::fprintf(stderr, "zarvo: cannot open display: %s\n", e.what());
        return 1;
    } catch (const zarvo::LockRefused& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return zarvo::LockRefusedStatus;
    } catch (const std::exception& e) {
        // Out of memory, or no thread to be had: still one line, not an abort.
        std::fprintf(stderr, "zarvo: cannot run the show: %s\n", zarvo::Quoted(e.what()).c_str());
        return 1;
    }
}

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// The show on the Wayland compositor that the environment names: its exit
// status, or none where no compositor is there and $DISPLAY is set, for the
// show to go on X instead (a $WAYLAND_DISPLAY left from a session that has
// ended). A compositor that is there but cannot be used ends the program
// with its reason: the X display beside it is most likely its own XWayland,
// where a show would only hide what is wrong. starter: this process starts a
// show of its own on every output, as main chose its signals for.
std::optional<int> OnWayland(const zarvo::RunModeRow& mode, bool starter,
                             const zarvo::SoundChoice& sound, bool frameRate) {
    const zarvo::CompositorNames names{std::getenv("WAYLAND_SOCKET"),
                                       std::getenv("WAYLAND_DISPLAY"),
                                       std::getenv("XDG_RUNTIME_DIR")};
    const zarvo::CompositorReach reach =
        zarvo::ReachCompositor(names, zarvo::DisplayAnswerSeconds, zarvo::CloseRequestFd());
    switch (reach.Result) {
        case zarvo::CompositorReach::CloseAsked:
            return 0;
        case zarvo::CompositorReach::Failed:
            std::fprintf(stderr, "zarvo: cannot open display: %s\n", reach.Why.c_str());
            return 1;
        case zarvo::CompositorReach::Absent:
            if (Set("DISPLAY")) return std::nullopt;
            std::fprintf(
                stderr,
                "zarvo: cannot open display: no Wayland compositor answers at %s (%s), and "
                "DISPLAY is not set\n",
                zarvo::Quoted(names.Display != nullptr ? names.Display : "").c_str(),
                reach.Why.c_str());
            return 1;
        case zarvo::CompositorReach::Connected:
            break;
    }
    // A connection handed down is not the one $WAYLAND_DISPLAY names, if it names one.
    const std::string name =
        !Set("WAYLAND_SOCKET") && names.Display != nullptr ? names.Display : "";
    // Taken, as libwayland takes it: not a descriptor for anything started later.
    unsetenv("WAYLAND_SOCKET");
    const std::string shown = zarvo::CompositorShown(names);
    zarvo::WaylandShow show{mode.Mode, mode.Rules, {}, true};
    // A locker that runs display modes names the output each is for (and
    // hands each its connection); else a mode with a show on every output
    // starts one for each, on connections of their own.
    int fd = reach.Fd;
    if (mode.EveryOutput && Set("SWAYLOCK_PLUGIN_OUTPUT_NAME")) {
        show.Output = std::getenv("SWAYLOCK_PLUGIN_OUTPUT_NAME");
    } else if (starter) {
        std::unique_ptr<zarvo::WaylandDisplay> display;
        try {
            display = zarvo::WaylandDisplay::Connect(reach.Fd, name, shown);
            display->Describe();
            const std::string missing = zarvo::WaylandHost::RoleMissing(*display, mode);
            if (!missing.empty()) throw zarvo::HostUnavailable(missing);
        } catch (const zarvo::HostUnavailable& e) {
            std::fprintf(stderr, "zarvo: cannot open display: %s\n", e.what());
            return 1;
        }
        // One set of shows a session where the mode keeps to one copy: the
        // lock is this process's, held for all of them.
        zarvo::SingleCopyLock lock;
        if (mode.Rules.SingleCopy) {
            try {
                if (!lock.Take(display->LockDisplay())) return 0;
            } catch (const zarvo::LockRefused& e) {
                std::fprintf(stderr, "%s\n", e.what());
                return zarvo::LockRefusedStatus;
            }
            show.Rules.SingleCopy = false;
        }
        const zarvo::OutputShowsEnd end = zarvo::RunOutputShows(display, mode);
        if (!end.Child) return end.Status;
        // The child: its own signals, and its own connection to its output.
        zarvo::InstallSignals(mode.Signals);
        show.Output = end.Output;
        show.Keyboard = end.Keyboard;
        const zarvo::CompositorReach own =
            zarvo::ReachCompositor(names, zarvo::DisplayAnswerSeconds, zarvo::CloseRequestFd());
        if (own.Result != zarvo::CompositorReach::Connected) {
            std::fprintf(stderr, "zarvo: cannot open display: %s\n", own.Why.c_str());
            return 1;
        }
        fd = own.Fd;
    }
    return RunShows([&] {
        return Told(std::make_unique<zarvo::WaylandHost>(
                        zarvo::WaylandDisplay::Connect(fd, name, shown), show),
                    sound, frameRate);
    });
}

}  // namespace

int main(int argc, char** argv) {
    const zarvo::Invocation invocation =
        zarvo::ReadCommandLine(argc, argv, std::getenv("XSCREENSAVER_WINDOW"));
    if (invocation.Failed()) {
        std::fprintf(stderr, "%s\n", invocation.error.c_str());
        return 2;
    }
    if (invocation.Informs()) {
        std::fputs(invocation.text.c_str(), stdout);
        return 0;
    }
    // -display names the display for every part of the program, as $DISPLAY does.
    if (!invocation.display.empty() && setenv("DISPLAY", invocation.display.c_str(), 1) != 0) {
        std::fprintf(stderr, "zarvo: cannot use display %s\n",
                     zarvo::Quoted(invocation.display).c_str());
        return 1;
    }
    const zarvo::SoundChoice sound = SoundOf(invocation);
    const zarvo::RunModeRow& mode = zarvo::RowOf(invocation.mode);
    // Before anything else: the command returns once the show is up.
    if (mode.Detaches) zarvo::Detach();
    // The modes with a Wayland place go on the session's compositor where
    // one runs; the others are X windows, and --x11 asks for X.
    const bool wayland =
        zarvo::OnWayland(mode, Set("WAYLAND_SOCKET") || Set("WAYLAND_DISPLAY"), invocation.x11);
    // Before any thread starts: a display mode takes SIGTERM on a thread of
    // its own, with the signal blocked everywhere else; where a show of its
    // own goes on every output, this process starts them, with no thread,
    // and each installs its own.
    const bool starter = wayland && mode.EveryOutput && !Set("SWAYLOCK_PLUGIN_OUTPUT_NAME") &&
                         !Set("WAYLAND_SOCKET");
    zarvo::InstallSignals(starter ? zarvo::SignalMode::Show : mode.Signals);
    if (mode.Wayland != zarvo::WaylandPlace::None && !invocation.x11 && !Set("WAYLAND_SOCKET") &&
        !Set("WAYLAND_DISPLAY") && !Set("DISPLAY")) {
        std::fprintf(stderr,
                     "zarvo: cannot open display: neither WAYLAND_DISPLAY nor DISPLAY is set\n");
        return 1;
    }
    if (wayland) {
        if (std::optional<int> status = OnWayland(mode, starter, sound, invocation.framesPerSecond))
            return *status;
        // No compositor after all: on X, with the mode's own signals.
        if (starter) {
            zarvo::ForgetSignals();
            zarvo::InstallSignals(mode.Signals);
        }
    }
    return RunShows([&] {
        return Told(std::make_unique<zarvo::XHost>(zarvo::ShowPlace{
                        invocation.mode, invocation.windowId, invocation.geometry}),
                    sound, invocation.framesPerSecond);
    });
}
