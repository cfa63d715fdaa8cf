#include "command_line.h"

#include <charconv>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <utility>

#include "host/quoted.h"

namespace zarvo {
namespace {

constexpr const char* Usage = "usage: zarvo [-root] [-window-id ID]";

constexpr const char* Help =
    "usage: zarvo [-root] [-window-id ID]\n"
    "       zarvo [--x11] | --help | --version\n"
    "\n"
    "With no arguments: the show full-screen, ended by a key or a click, on the\n"
    "Wayland compositor $WAYLAND_DISPLAY names where one runs, else on $DISPLAY.\n"
    "  --x11             the show on X ($DISPLAY) even where a compositor runs\n"
    "As a screen saver's display mode, ended by SIGTERM, not by input:\n"
    "  -root             draw into the root window ($XSCREENSAVER_WINDOW when set)\n"
    "  -window-id ID     draw into the X window ID (0x-prefixed hex, or decimal)\n"
    "  $XSCREENSAVER_WINDOW  the window to draw into when no -window-id is given\n"
    "\n"
    "A file zarvo.wav in the program's own folder plays in a loop.\n"
    "A display mode draws at most 7680 x 4320; either starts again when its window\n"
    "or the screen changes size. SIGHUP, SIGQUIT, SIGUSR1/2, SIGALRM and the other\n"
    "signals that would kill it end it as SIGTERM does; SIGPIPE is ignored.\n"
    "One copy runs per user and display.\n"
    "Exit status: 0 when the show ends (or another copy runs), 1 when no display\n"
    "can be opened or it does not answer within 5 s, 2 for a bad argument or an\n"
    "unusable window, 3 when the single-copy lock cannot be taken safely.\n";

#ifndef ZARVO_VERSION
#error "ZARVO_VERSION, the project's version, must be defined by the build"
#endif

// An empty string when text is a usable window id (stored in id), else why not.
std::string ReadWindowId(std::string_view text, unsigned long& id) {
    if (text.empty()) return "empty, not a window id";
    int base = 10;
    std::string_view digits = text;
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    unsigned long value = 0;
    const auto [end, failure] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || end == digits.data() ||
        (failure != std::errc() && failure != std::errc::result_out_of_range)) {
        return "not a window id (0x-prefixed hex, or decimal)";
    }
    if (end != digits.data() + digits.size()) return "stray characters after the window id";
    if (failure == std::errc::result_out_of_range || value == 0 || value > MaxWindowId) {
        return "window id out of range (1 to 0x1fffffff)";
    }
    id = value;
    return {};
}

Invocation Failure(std::string line) {
    Invocation invocation;
    invocation.error = "zarvo: " + std::move(line);
    return invocation;
}

}  // namespace

Invocation ReadCommandLine(int argc, const char* const* argv, const char* screensaverWindow) {
    bool root = false;
    bool x11 = false;
    std::string_view idOption;  // the spelling used, for the error line
    const char* explicitId = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h" || argument == "--version") {
            Invocation invocation;
            invocation.text = argument == "--version" ? "zarvo " ZARVO_VERSION "\n" : Help;
            return invocation;
        }
        if (argument == "-root" || argument == "--root") {
            root = true;
        } else if (argument == "-x11" || argument == "--x11") {
            x11 = true;
        } else if (argument == "-window-id" || argument == "--window-id") {
            if (i + 1 >= argc)
                return Failure(std::string(argument) + " needs a window id; " + Usage);
            idOption = argument;
            explicitId = argv[++i];
        } else {
            return Failure("unknown argument " + Quoted(argument) + "; " + Usage);
        }
    }

    Invocation invocation;
    invocation.x11 = x11;
    if (explicitId != nullptr) {
        const std::string why = ReadWindowId(explicitId, invocation.windowId);
        if (!why.empty())
            return Failure(std::string(idOption) + " " + Quoted(explicitId) + ": " + why);
        invocation.mode = RunMode::GivenWindow;
    } else if (screensaverWindow != nullptr) {
        const std::string why = ReadWindowId(screensaverWindow, invocation.windowId);
        if (!why.empty())
            return Failure("$XSCREENSAVER_WINDOW " + Quoted(screensaverWindow) + ": " + why);
        invocation.mode = RunMode::GivenWindow;
    } else if (root) {
        invocation.mode = RunMode::RootWindow;
    }
    return invocation;
}

}  // namespace zarvo
