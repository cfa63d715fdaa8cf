/*
 * Turns the argument list and the value of $XSCREENSAVER_WINDOW into one Invocation.
 * ReadCommandLine walks the arguments once: Find looks each one up in the Options table, and the
 * entry's Take function records its effect in a Reading. The run mode is chosen only after the
 * last argument, so the order of the mode options does not matter. Refusals travel as strings,
 * empty for success, and Failure turns the first one met into the Invocation's error; nothing here
 * prints or exits.
 */
#include "command_line.h"

#include <charconv>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <utility>

#include "host/quoted.h"

namespace zarvo {
namespace {

// Joined to the end of error lines, so it has to stay free of newlines: Invocation::error is a
// single line.
constexpr const char* Usage = "usage: zarvo [-f | -root | -window-id ID | -window] [OPTION]...";

// The whole answer to -help, newlines included. The list is written by hand, so a change to
// Options needs one here too.
constexpr const char* Help =
    "usage: zarvo [-f | -root | -window-id ID | -window [-geometry WxH+X+Y]] [-x11]\n"
    "             [-display NAME] [-fps | -no-fps] [--sound FILE | --no-sound]\n"
    "       zarvo --help | --version         (every option: one dash or two)\n"
    "Alone: the show full-screen on $WAYLAND_DISPLAY's compositor, else on $DISPLAY\n"
    "(--x11: on X anyway), ended by a key or a click, one copy per user and display.\n"
    "  -f, -daemonize for idle tools: every output, detached, holding no idle off\n"
    "  -window        an ordinary X window, 800 x 600 or -geometry's; a key ends it\n"
    "As a screen saver's display mode, ended by SIGTERM and not by input:\n"
    "  -root          the root window ($XSCREENSAVER_WINDOW's); Wayland: backgrounds\n"
    "  -window-id ID  draw into the X window ID (0x-prefixed hex, or decimal)\n"
    "  $XSCREENSAVER_WINDOW  the window to draw into when no option names one\n"
    "Also: -display NAME the X display; -fps the frame rate in a corner, -no-fps not\n"
    "-mono, -install, -noinstall, -visual NAME, -pair, -sync: taken, no effect here\n"
    "Sound, looped: --sound FILE, none with --no-sound, else the first zarvo.wav of\n"
    "the program's folder, $XDG_CONFIG_HOME/zarvo (~/.config/zarvo), /usr/share/zarvo\n"
    "At most 7680 x 4320 drawn, anew at each size; SIGHUP, SIGUSR1 etc. as SIGTERM.\n"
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
    // Only what follows the prefix is parsed, because from_chars does not take 0x itself: "0x1F"
    // becomes "1F" in base 16, which is 31, while a bare "0x" leaves no digits and is refused
    // below.
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    unsigned long value = 0;
    const auto [end, failure] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // Overflow is let through here, since the text did begin with digits, and is reported as out
    // of range further down. A sign ends here: from_chars takes no minus for an unsigned type and
    // no plus at all.
    if (digits.empty() || end == digits.data() ||
        (failure != std::errc() && failure != std::errc::result_out_of_range)) {
        return "not a window id (0x-prefixed hex, or decimal)";
    }
    if (end != digits.data() + digits.size()) return "stray characters after the window id";
    // 0 is refused because Reading::explicitId uses it for "none given". 0x1fffffff passes,
    // 0x20000000 does not.
    if (failure == std::errc::result_out_of_range || value == 0 || value > MaxWindowId) {
        return "window id out of range (1 to 0x1fffffff)";
    }
    // Written only on success; a refused text leaves the caller's id alone.
    id = value;
    return {};
}

// Reads the decimal digits at the front of text, up to X's 32767; false when
// there are none or they say more.
bool ReadCoordinate(std::string_view& text, int& value) {
    // from_chars would accept a minus sign for an int, so the first character is checked by hand;
    // otherwise "+-5" would pass as an offset.
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (failure != std::errc() || value > 32767) return false;
    // Drops what was read so that the caller goes on at the next character: "640x480" gives 640
    // and leaves "x480".
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

// An empty string when text is an X geometry, [=][WIDTHxHEIGHT][{+-}X{+-}Y]
// (stored in geometry), else why not.
std::string ReadGeometry(std::string_view text, Geometry& geometry) {
    constexpr const char* Why = "not a geometry (WIDTHxHEIGHT, +X+Y or both)";
    // Filled apart from the result, so that a text refused halfway changes nothing in geometry and
    // parts left out keep Geometry's defaults.
    Geometry read;
    if (!text.empty() && text[0] == '=') text.remove_prefix(1);
    if (text.empty()) return Why;
    // A leading sign means the size was left out, as in "+10+20".
    if (text[0] != '+' && text[0] != '-') {
        if (!ReadCoordinate(text, read.Width) || text.empty() || (text[0] != 'x' && text[0] != 'X'))
            return Why;
        text.remove_prefix(1);
        if (!ReadCoordinate(text, read.Height)) return Why;
        if (read.Width == 0 || read.Height == 0) return "a window needs a width and a height";
    }
    if (!text.empty()) {
        // Both offsets or neither: "+10" alone runs out of text in the second round and is
        // refused. The sign is kept apart from the number because -0 and +0 differ: "-0+10" gives
        // X 0 with FromRight set and Y 10 with FromBottom clear.
        for (auto [offset, fromEnd] :
             {std::pair{&read.X, &read.FromRight}, std::pair{&read.Y, &read.FromBottom}}) {
            if (text.empty() || (text[0] != '+' && text[0] != '-')) return Why;
            *fromEnd = text[0] == '-';
            text.remove_prefix(1);
            if (!ReadCoordinate(text, *offset)) return Why;
        }
        if (!text.empty()) return "stray characters after the geometry";
        read.Placed = true;
    }
    geometry = read;
    return {};
}

Invocation Failure(std::string line) {
    // The other fields keep their defaults; whatever earlier options set is dropped along with the
    // Reading.
    Invocation invocation;
    invocation.error = "zarvo: " + std::move(line);
    return invocation;
}

// What the options said so far.
struct Reading {
    Invocation invocation;
    bool root = false;
    bool window = false;
    bool daemonize = false;
    unsigned long explicitId = 0;  // -window-id's, 0 when none was given
};

// Takes an option's effect, given its value; an empty string, or why the value is refused.
using Take = std::string (*)(Reading& reading, const char* value);

struct Option {
    std::string_view name;  // spelled with one dash; two are taken as well
    const char* needs;      // what its value is, for the error line; null when it takes none
    Take take;
};

// Lets an option be known without doing anything. The value of -visual is still consumed, because
// its entry names one, and then dropped.
std::string Nothing(Reading&, const char*) { return {}; }

// Every option a display mode takes, as screen savers pass them, and -x11: the ones
// that mean nothing here (colour maps, visuals, a second window, a
// synchronous X connection) are taken and have no effect.
constexpr Option Options[] = {
    {"-root", nullptr,
     [](Reading& r, const char*) {
         r.root = true;
         return std::string();
     }},
    {"-window-id", "a window id",
     [](Reading& r, const char* id) { return ReadWindowId(id, r.explicitId); }},
    {"-window", nullptr,
     [](Reading& r, const char*) {
         r.window = true;
         return std::string();
     }},
    {"-daemonize", nullptr,
     [](Reading& r, const char*) {
         r.daemonize = true;
         return std::string();
     }},
    {"-f", nullptr,
     [](Reading& r, const char*) {
         r.daemonize = true;
         return std::string();
     }},
    {"-geometry", "a geometry",
     [](Reading& r, const char* geometry) {
         return ReadGeometry(geometry, r.invocation.geometry);
     }},
    {"-display", "a display name",
     [](Reading& r, const char* name) {
         if (name[0] == '\0') return std::string("empty, not a display name");
         r.invocation.display = name;
         return std::string();
     }},
    {"-fps", nullptr,
     [](Reading& r, const char*) {
         r.invocation.framesPerSecond = true;
         return std::string();
     }},
    {"-x11", nullptr,
     [](Reading& r, const char*) {
         r.invocation.x11 = true;
         return std::string();
     }},
    {"-no-fps", nullptr,
     [](Reading& r, const char*) {
         // Clears the flag that -fps sets, so the later of the two counts.
         r.invocation.framesPerSecond = false;
         return std::string();
     }},
    {"-sound", "a sound file",
     [](Reading& r, const char* file) {
         if (file[0] == '\0') return std::string("empty, not a sound file");
         // Replaces the whole choice, an earlier -no-sound included, as -no-sound does in turn.
         r.invocation.sound = {SoundChoice::Named, file, {}};
         return std::string();
     }},
    {"-no-sound", nullptr,
     [](Reading& r, const char*) {
         r.invocation.sound = {SoundChoice::Silent, {}, {}};
         return std::string();
     }},
    {"-mono", nullptr, Nothing},
    {"-install", nullptr, Nothing},
    {"-noinstall", nullptr, Nothing},
    {"-visual", "a visual", Nothing},
    {"-pair", nullptr, Nothing},
    {"-sync", nullptr, Nothing},
};

const Option* Find(std::string_view argument) {
    // "--root" is "-root"; "---root" is nothing.
    if (argument.size() > 2 && argument.substr(0, 2) == "--") argument.remove_prefix(1);
    // Names are compared whole, with no abbreviations: "-fp" matches neither "-f" nor "-fps".
    for (const Option& option : Options) {
        if (option.name == argument) return &option;
    }
    return nullptr;
}

// Takes one dash or two for a name given with one: "--help" without its first dash is "-help".
// Help and version are not in Options because they end the reading instead of adding to it.
bool AsksFor(std::string_view argument, std::string_view name) {
    return argument == name ||
           (argument.size() > 2 && argument[0] == '-' && argument.substr(1) == name);
}

}  // namespace

Invocation ReadCommandLine(int argc, const char* const* argv, const char* screensaverWindow) {
    Reading reading;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const bool help = AsksFor(argument, "-help") || argument == "-h";
        if (help || AsksFor(argument, "-version")) {
            // A fresh Invocation, so options read before this one leave no trace beside the text.
            Invocation invocation;
            invocation.text = help ? Help : "zarvo " ZARVO_VERSION "\n";
            return invocation;
        }
        const Option* option = Find(argument);
        if (option == nullptr)
            return Failure("unknown argument " + Quoted(argument) + "; " + Usage);
        const char* value = nullptr;
        if (option->needs != nullptr) {
            if (i + 1 >= argc)
                return Failure(std::string(argument) + " needs " + option->needs + "; " + Usage);
            // The next argument is the value whatever it looks like: "-display -fps" names the
            // display "-fps".
            value = argv[++i];
        }
        const std::string why = option->take(reading, value);
        // Only entries that take a value ever return a reason, so value is not null when it is
        // quoted here.
        if (!why.empty()) return Failure(std::string(argument) + " " + Quoted(value) + ": " + why);
    }

    Invocation& invocation = reading.invocation;
    // Checked after the loop, so "-f -root" and "-root -f" fail alike. $XSCREENSAVER_WINDOW is no
    // conflict: with -daemonize it is not even read.
    if (reading.daemonize && (reading.root || reading.window || reading.explicitId != 0)) {
        return Failure(
            "-daemonize is the full-screen show's: not with -root, -window-id or "
            "-window; " +
            std::string(Usage));
    }
    if (reading.daemonize) {
        invocation.mode = RunMode::Daemonized;
    } else if (reading.explicitId != 0) {
        invocation.windowId = reading.explicitId;
        invocation.mode = RunMode::GivenWindow;
    } else if ((reading.root || !reading.window) && screensaverWindow != nullptr) {
        // Reached with -root, or with neither -root nor -window; -window alone ignores the
        // variable. A variable that is set but empty or malformed is an error, not a reason to
        // fall back to the root window.
        const std::string why = ReadWindowId(screensaverWindow, invocation.windowId);
        if (!why.empty())
            return Failure("$XSCREENSAVER_WINDOW " + Quoted(screensaverWindow) + ": " + why);
        invocation.mode = RunMode::GivenWindow;
    } else if (reading.root) {
        invocation.mode = RunMode::RootWindow;
    } else if (reading.window) {
        invocation.mode = RunMode::OrdinaryWindow;
    }
    // With no branch taken the mode is still Standalone. The move avoids a copy, since invocation
    // is a reference into reading and not a local object itself.
    return std::move(invocation);
}

}  // namespace zarvo
