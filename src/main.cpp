// zarvo: the full-screen show on the Wayland compositor or the X display of the
// session, the show in an ordinary X window of its own (-window), or, started
// the way screen savers start their display modes, the show inside an X
// window of theirs.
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
#include "host/files.h"
#include "host/quoted.h"
#include "host/sdl/sdl_host.h"
#include "host/signals.h"
#include "host/start_errors.h"
#include "host/wayland/display.h"
#include "host/wayland/wayland_host.h"

namespace {

zarvo::ShowPlace PlaceOf(const zarvo::Invocation& invocation) {
    zarvo::ShowPlace place;
    switch (invocation.mode) {
        case zarvo::RunMode::GivenWindow:
            place.Where = zarvo::ShowPlace::GivenWindow;
            place.WindowId = invocation.windowId;
            break;
        case zarvo::RunMode::RootWindow:
            place.Where = zarvo::ShowPlace::RootWindow;
            break;
        case zarvo::RunMode::OrdinaryWindow:
            place.Where = zarvo::ShowPlace::OrdinaryWindow;
            place.Size = invocation.geometry;
            break;
        case zarvo::RunMode::Standalone:
            break;
    }
    return place;
}

// The signals' column: a window of the program's own, full-screen or not,
// closes as the show does; a screen saver's display mode dies of SIGTERM.
zarvo::SignalMode SignalsOf(zarvo::RunMode mode) {
    return mode == zarvo::RunMode::Standalone || mode == zarvo::RunMode::OrdinaryWindow
               ? zarvo::SignalMode::Show
               : zarvo::SignalMode::DisplayMode;
}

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
// where a show would only hide what is wrong.
std::optional<int> OnWayland(const zarvo::SoundChoice& sound, bool frameRate) {
    const zarvo::CompositorNames names{std::getenv("WAYLAND_SOCKET"),
                                       std::getenv("WAYLAND_DISPLAY"),
                                       std::getenv("XDG_RUNTIME_DIR")};
    if (!Set("WAYLAND_SOCKET") && !Set("WAYLAND_DISPLAY")) return std::nullopt;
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
    return RunShows([&] {
        return Told(std::make_unique<zarvo::WaylandHost>(
                        zarvo::WaylandDisplay::Connect(reach.Fd, name, shown)),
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
    // Before any thread starts: a display mode takes SIGTERM on a thread of
    // its own, with the signal blocked everywhere else.
    zarvo::InstallSignals(SignalsOf(invocation.mode));
    // The full-screen show goes on the session's Wayland compositor where one
    // runs; the display modes and an ordinary window are X windows, and --x11
    // asks for X.
    if (invocation.mode == zarvo::RunMode::Standalone && !invocation.x11) {
        if (!Set("WAYLAND_SOCKET") && !Set("WAYLAND_DISPLAY") && !Set("DISPLAY")) {
            std::fprintf(
                stderr, "zarvo: cannot open display: neither WAYLAND_DISPLAY nor DISPLAY is set\n");
            return 1;
        }
        if (std::optional<int> status = OnWayland(sound, invocation.framesPerSecond))
            return *status;
    }
    return RunShows([&] {
        return Told(std::make_unique<zarvo::SdlHost>(PlaceOf(invocation)), sound,
                    invocation.framesPerSecond);
    });
}
