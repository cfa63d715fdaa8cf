#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/quoted.h"

namespace zarvo::testing {
namespace {

// The command line as the program receives it: its own name first.
Invocation Read(const std::vector<std::string>& arguments, const char* screensaverWindow) {
    std::vector<const char*> argv{"zarvo"};
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    return ReadCommandLine(static_cast<int>(argv.size() - 1), argv.data(), screensaverWindow);
}

std::string Shown(const std::vector<std::string>& arguments, const char* screensaverWindow) {
    std::string line;
    for (const std::string& a : arguments) line += "[" + a + "] ";
    return line + "$XSCREENSAVER_WINDOW=" + (screensaverWindow ? screensaverWindow : "(unset)");
}

const char* ModeName(RunMode mode) {
    switch (mode) {
        case RunMode::Standalone:
            return "Standalone";
        case RunMode::Daemonized:
            return "Daemonized";
        case RunMode::GivenWindow:
            return "GivenWindow";
        case RunMode::RootWindow:
            return "RootWindow";
        case RunMode::OrdinaryWindow:
            return "OrdinaryWindow";
    }
    return "?";
}

// All that an invocation says besides its mode and window, in one line: what a
// row of the table below expects.
std::string Described(const Invocation& invocation) {
    std::string line = ModeName(invocation.mode);
    if (invocation.windowId != 0) line.append(" ").append(std::to_string(invocation.windowId));
    const Geometry& g = invocation.geometry;
    line.append(" ").append(std::to_string(g.Width)).append("x").append(std::to_string(g.Height));
    if (g.Placed) {
        line += g.FromRight ? '-' : '+';
        line += std::to_string(g.X);
        line += g.FromBottom ? '-' : '+';
        line += std::to_string(g.Y);
    }
    if (!invocation.display.empty()) line += " display=" + invocation.display;
    if (invocation.framesPerSecond) line += " fps";
    switch (invocation.sound.How) {
        case SoundChoice::Search:
            break;
        case SoundChoice::Named:
            line += " sound=" + invocation.sound.File;
            break;
        case SoundChoice::Silent:
            line += " silent";
            break;
    }
    return line;
}

TEST(CommandLine, ChoosesWhereTheShowRuns) {
    struct Case {
        std::vector<std::string> arguments;
        const char* screensaverWindow;
        RunMode mode;
        unsigned long windowId;
    };
    const Case cases[] = {
        // Nothing asked: the show exactly as it runs on its own.
        {{}, nullptr, RunMode::Standalone, 0},
        // The daemon's window, through the environment alone or with -root (its virtual root).
        {{}, "0x1a00005", RunMode::GivenWindow, 0x1a00005},
        {{"-root"}, "0x400007", RunMode::GivenWindow, 0x400007},
        {{"--root"}, "4194311", RunMode::GivenWindow, 4194311},
        {{"-root"}, nullptr, RunMode::RootWindow, 0},
        {{"--root"}, nullptr, RunMode::RootWindow, 0},
        {{"-root", "-root"}, nullptr, RunMode::RootWindow, 0},
        // An explicit window, in both spellings and both number forms.
        {{"-window-id", "0x1a00005"}, nullptr, RunMode::GivenWindow, 0x1a00005},
        {{"--window-id", "12345"}, nullptr, RunMode::GivenWindow, 12345},
        {{"-window-id", "0X1f"}, nullptr, RunMode::GivenWindow, 0x1f},
        {{"-window-id", "0xAbCdEf"}, nullptr, RunMode::GivenWindow, 0xabcdef},
        {{"-window-id", "1"}, nullptr, RunMode::GivenWindow, 1},
        {{"-window-id", "0x1fffffff"}, nullptr, RunMode::GivenWindow, MaxWindowId},
        {{"-window-id", "536870911"}, nullptr, RunMode::GivenWindow, MaxWindowId},
        // Leading zeros are still decimal, not octal.
        {{"-window-id", "010"}, nullptr, RunMode::GivenWindow, 10},
        {{"-window-id", "0x0000002a"}, nullptr, RunMode::GivenWindow, 0x2a},
        // A settings dialog's preview appends -window-id to "zarvo -root": the preview window wins.
        {{"-root", "-window-id", "0x2a"}, "0x400007", RunMode::GivenWindow, 0x2a},
        {{"-window-id", "0x2a", "-root"}, nullptr, RunMode::GivenWindow, 0x2a},
        // An explicit window means the environment is not read at all, even when it is junk.
        {{"-window-id", "0x2a"}, "junk", RunMode::GivenWindow, 0x2a},
        // The last id given counts.
        {{"-window-id", "1", "--window-id", "2"}, nullptr, RunMode::GivenWindow, 2},
        // An idle tool's command, as swaylock's -f is spelt too; the screen
        // saver's window in the environment is for its display modes alone.
        {{"-f"}, nullptr, RunMode::Daemonized, 0},
        {{"-daemonize"}, nullptr, RunMode::Daemonized, 0},
        {{"--daemonize"}, nullptr, RunMode::Daemonized, 0},
        {{"-f", "--sound", "x.wav"}, "0x2a", RunMode::Daemonized, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Shown(c.arguments, c.screensaverWindow));
        const Invocation invocation = Read(c.arguments, c.screensaverWindow);
        EXPECT_FALSE(invocation.Failed()) << invocation.error;
        EXPECT_EQ(invocation.error, "");
        EXPECT_EQ(invocation.text, "");
        EXPECT_STREQ(ModeName(invocation.mode), ModeName(c.mode));
        EXPECT_EQ(invocation.windowId, c.windowId);
    }
}

// Every option a display mode takes, in both spellings: each row is what the
// invocation then holds, as Described() puts it.
TEST(CommandLine, TakesTheOptionsOfEveryDisplayModeInBothSpellings) {
    struct Case {
        std::vector<std::string> arguments;
        const char* screensaverWindow;
        std::string described;
    };
    const Case cases[] = {
        {{}, nullptr, "Standalone 800x600"},
        // -display: the display to use, the last one given.
        {{"-display", ":1"}, nullptr, "Standalone 800x600 display=:1"},
        {{"--display", "host:0.1"}, nullptr, "Standalone 800x600 display=host:0.1"},
        {{"-display", ":1", "-display", ":2"}, nullptr, "Standalone 800x600 display=:2"},
        {{"-root", "-display", "-root"}, nullptr, "RootWindow 800x600 display=-root"},
        // -window: an ordinary window, 800 x 600 unless -geometry says otherwise.
        {{"-window"}, nullptr, "OrdinaryWindow 800x600"},
        {{"--window"}, nullptr, "OrdinaryWindow 800x600"},
        {{"-window", "-geometry", "640x480"}, nullptr, "OrdinaryWindow 640x480"},
        {{"--geometry", "=1024x768+10+20", "--window"}, nullptr, "OrdinaryWindow 1024x768+10+20"},
        {{"-window", "-geometry", "+0-5"}, nullptr, "OrdinaryWindow 800x600+0-5"},
        {{"-window", "-geometry", "300X200-1-2"}, nullptr, "OrdinaryWindow 300x200-1-2"},
        {{"-window", "-geometry", "32767x32767"}, nullptr, "OrdinaryWindow 32767x32767"},
        {{"-window", "-geometry", "1x1", "-geometry", "2x2"}, nullptr, "OrdinaryWindow 2x2"},
        // Tried out as a display mode runs: with the frame rate, in a corner of the screen.
        {{"-window", "--fps", "-geometry", "640x480-0-0"},
         nullptr,
         "OrdinaryWindow 640x480-0-0 fps"},
        {{"--window", "--no-sound", "--no-fps"}, nullptr, "OrdinaryWindow 800x600 silent"},
        // It asks outright for a window of its own: the environment does not count, the
        // screen saver's options do.
        {{"-window"}, "0x2a", "OrdinaryWindow 800x600"},
        {{"-window", "-root"}, nullptr, "RootWindow 800x600"},
        {{"-root", "-window"}, "0x2a", "GivenWindow 42 800x600"},
        {{"-window", "-window-id", "7"}, nullptr, "GivenWindow 7 800x600"},
        // -fps / -no-fps: the last one counts.
        {{"-fps"}, nullptr, "Standalone 800x600 fps"},
        {{"-root", "--fps"}, nullptr, "RootWindow 800x600 fps"},
        {{"-fps", "-no-fps"}, nullptr, "Standalone 800x600"},
        {{"--no-fps", "--fps"}, nullptr, "Standalone 800x600 fps"},
        {{"-no-fps"}, nullptr, "Standalone 800x600"},
        // The sound: one file outright, or none; the last one counts.
        {{"--sound", "/srv/loop.wav"}, nullptr, "Standalone 800x600 sound=/srv/loop.wav"},
        {{"-sound", "-root"}, nullptr, "Standalone 800x600 sound=-root"},
        {{"--no-sound"}, nullptr, "Standalone 800x600 silent"},
        {{"-root", "-no-sound"}, "0x2a", "GivenWindow 42 800x600 silent"},
        {{"--sound", "a.wav", "--no-sound"}, nullptr, "Standalone 800x600 silent"},
        {{"--no-sound", "-sound", "a.wav"}, nullptr, "Standalone 800x600 sound=a.wav"},
        // Taken and without effect, in both spellings, a visual's name with -visual.
        {{"-mono"}, nullptr, "Standalone 800x600"},
        {{"--mono", "-install", "--install", "-noinstall", "--noinstall"},
         nullptr,
         "Standalone 800x600"},
        {{"-visual", "TrueColor", "--visual", "default"}, nullptr, "Standalone 800x600"},
        {{"-visual", "-root"}, nullptr, "Standalone 800x600"},
        {{"-pair", "--pair", "-sync", "--sync"}, nullptr, "Standalone 800x600"},
        {{"-root", "-mono", "-visual", "best"}, "0x2a", "GivenWindow 42 800x600"},
        // As XScreenSaver's settings write a line of them.
        {{"--root", "--fps", "--no-sound", "-window-id", "0x400007"},
         nullptr,
         "GivenWindow 4194311 800x600 fps silent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Shown(c.arguments, c.screensaverWindow));
        const Invocation invocation = Read(c.arguments, c.screensaverWindow);
        ASSERT_FALSE(invocation.Failed()) << invocation.error;
        EXPECT_FALSE(invocation.Informs());
        EXPECT_EQ(Described(invocation), c.described);
        // The command line names a sound file at most; where else they lie is the host's.
        EXPECT_TRUE(invocation.sound.Places.empty());
    }
}

TEST(CommandLine, RefusesAnythingElseWithOneLineSayingWhat) {
    struct Case {
        std::vector<std::string> arguments;
        const char* screensaverWindow;
        std::string said;  // a part the line must hold
    };
    const Case cases[] = {
        // Unknown arguments, named, even beside good ones and whatever the environment says.
        {{"-w"}, nullptr, "unknown argument \"-w\""},
        {{"root"}, nullptr, "unknown argument \"root\""},
        // The idle tool's show is the full-screen show's, in no window of another kind.
        {{"-f", "-root"}, nullptr, "-daemonize is the full-screen show's"},
        {{"-window", "--daemonize"}, nullptr, "-daemonize is the full-screen show's"},
        {{"-f", "-window-id", "0x2a"}, nullptr, "-daemonize is the full-screen show's"},
        {{"---root"}, nullptr, "unknown argument \"---root\""},
        {{"-ROOT"}, nullptr, "unknown argument \"-ROOT\""},
        {{"--window-id=5"}, nullptr, "unknown argument \"--window-id=5\""},
        {{"0x2a"}, nullptr, "unknown argument \"0x2a\""},
        {{""}, nullptr, "unknown argument \"\""},
        {{"--bogus", "--help"}, nullptr, "unknown argument \"--bogus\""},
        {{"-x", "--version"}, nullptr, "unknown argument \"-x\""},
        {{"--helpme"}, nullptr, "unknown argument \"--helpme\""},
        {{"-hh"}, nullptr, "unknown argument \"-hh\""},
        {{"---help"}, nullptr, "unknown argument \"---help\""},
        {{"--version=1"}, nullptr, "unknown argument \"--version=1\""},
        // What only some display modes take, and what none does, is still refused.
        {{"-delay", "5"}, nullptr, "unknown argument \"-delay\""},
        {{"--delay", "5"}, nullptr, "unknown argument \"--delay\""},
        {{"-cycles", "3"}, nullptr, "unknown argument \"-cycles\""},
        {{"--fps=1"}, nullptr, "unknown argument \"--fps=1\""},
        {{"--sound=a.wav"}, nullptr, "unknown argument \"--sound=a.wav\""},
        {{"-no-sound", "a.wav"}, nullptr, "unknown argument \"a.wav\""},
        {{"-nosound"}, nullptr, "unknown argument \"-nosound\""},
        {{"-"}, nullptr, "unknown argument \"-\""},
        {{"--"}, nullptr, "unknown argument \"--\""},
        {{"---mono"}, nullptr, "unknown argument \"---mono\""},
        // Options that need a value, without one or with an empty or malformed one.
        {{"-display"}, nullptr, "-display needs a display name"},
        {{"--display", ""}, nullptr, "--display \"\": empty, not a display name"},
        {{"-sound"}, nullptr, "-sound needs a sound file"},
        {{"--sound", ""}, nullptr, "--sound \"\": empty, not a sound file"},
        {{"-visual"}, nullptr, "-visual needs a visual"},
        {{"-geometry"}, nullptr, "-geometry needs a geometry"},
        {{"-geometry", ""}, nullptr, "-geometry \"\": not a geometry"},
        {{"-window", "-geometry", "800"}, nullptr, "\"800\": not a geometry"},
        {{"--geometry", "800x"}, nullptr, "--geometry \"800x\": not a geometry"},
        {{"-geometry", "x600"}, nullptr, "not a geometry"},
        {{"-geometry", "800x600+5"}, nullptr, "not a geometry"},
        {{"-geometry", "800x600+5+"}, nullptr, "not a geometry"},
        {{"-geometry", "800x600++5+5"}, nullptr, "not a geometry"},
        {{"-geometry", "-800x600"}, nullptr, "not a geometry"},
        {{"-geometry", "800x600+1+2junk"}, nullptr, "stray characters after the geometry"},
        {{"-geometry", "0x600"}, nullptr, "needs a width and a height"},
        {{"-geometry", "40000x600"}, nullptr, "not a geometry"},
        {{"-geometry", "99999999999999999999x1"}, nullptr, "not a geometry"},
        // The last value given counts, but each one given must be good.
        {{"-geometry", "bad", "-geometry", "10x10"}, nullptr, "\"bad\": not a geometry"},
        {{"-window-id", "junk", "-window-id", "5"}, nullptr, "\"junk\": not a window id"},
        {{"-window-id", "--help"}, nullptr, "-window-id \"--help\": not a window id"},
        {{"-window-id", "0x2a", "-x"}, nullptr, "unknown argument \"-x\""},
        // A bad value is refused where it stands, as an unknown argument is, before any --help.
        {{"-window-id", "junk", "--help"}, nullptr, "-window-id \"junk\": not a window id"},
        {{"-x"}, "0x400007", "unknown argument \"-x\""},
        // A window id that is missing.
        {{"-window-id"}, nullptr, "-window-id needs a window id"},
        {{"-root", "--window-id"}, nullptr, "--window-id needs a window id"},
        // The word after -window-id is the id, even when it looks like an option.
        {{"-window-id", "-root"}, nullptr, "-window-id \"-root\": not a window id"},
        // Empty, junk, signs and spaces.
        {{"-window-id", ""}, nullptr, "-window-id \"\": empty"},
        {{"-window-id", "junk"}, nullptr, "\"junk\": not a window id"},
        {{"--window-id", "0x"}, nullptr, "--window-id \"0x\": not a window id"},
        {{"-window-id", "x2a"}, nullptr, "not a window id"},
        {{"-window-id", "-5"}, nullptr, "not a window id"},
        {{"-window-id", "+5"}, nullptr, "not a window id"},
        {{"-window-id", " 5"}, nullptr, "not a window id"},
        {{"-window-id", "0x-5"}, nullptr, "not a window id"},
        // Trailing junk.
        {{"-window-id", "0x12g"}, nullptr, "\"0x12g\": stray characters"},
        {{"-window-id", "12 "}, nullptr, "stray characters"},
        {{"-window-id", "1e5"}, nullptr, "stray characters"},
        {{"-window-id", "0x1a00005\n"}, nullptr, "stray characters"},
        // Zero and ids past what X can hand out, including past 64 bits.
        {{"-window-id", "0"}, nullptr, "\"0\": window id out of range"},
        {{"-window-id", "0x0"}, nullptr, "out of range"},
        {{"-window-id", "0x20000000"}, nullptr, "out of range"},
        {{"-window-id", "536870912"}, nullptr, "out of range"},
        {{"-window-id", "0xffffffffffffffffff"}, nullptr, "out of range"},
        {{"-window-id", "99999999999999999999999"}, nullptr, "out of range"},
        // The same rules for the environment, which names itself.
        {{}, "", "$XSCREENSAVER_WINDOW \"\": empty"},
        {{}, "junk", "$XSCREENSAVER_WINDOW \"junk\": not a window id"},
        {{}, "0x12g", "$XSCREENSAVER_WINDOW \"0x12g\": stray characters"},
        {{"-root"}, "0", "$XSCREENSAVER_WINDOW \"0\": window id out of range"},
        // Control characters are shown, not passed through, so the line stays one line.
        {{"a\nb"}, nullptr, "unknown argument \"a\\x0ab\""},
        {{"-window-id", "1\r\n2"}, nullptr, "\"1\\x0d\\x0a2\": stray characters"},
        {{"\x1b[2J"}, nullptr, "\"\\x1b[2J\""},
        // So are bytes from 0x80 up (a terminal may take 0x9b for an escape), quotes and
        // backslashes.
        {{"caf\xc3\xa9"}, nullptr, "\"caf\\xc3\\xa9\""},
        {{"\x9b"
          "2J"},
         nullptr,
         "\"\\x9b2J\""},
        {{"\xff"}, nullptr, "\"\\xff\""},
        {{"a\"b\\c"}, nullptr, "\"a\\x22b\\x5cc\""},
        {{"-window-id", "\x7f"}, nullptr, "\"\\x7f\""},
        // A very long value is cut short.
        {{std::string(500, 'q')}, nullptr, std::string("\"").append(40, 'q').append("...\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Shown(c.arguments, c.screensaverWindow));
        const Invocation invocation = Read(c.arguments, c.screensaverWindow);
        ASSERT_TRUE(invocation.Failed());
        EXPECT_EQ(invocation.error.rfind("zarvo: ", 0), 0u) << invocation.error;
        EXPECT_NE(invocation.error.find(c.said), std::string::npos) << invocation.error;
        EXPECT_EQ(invocation.error.find_first_of("\n\r"), std::string::npos) << invocation.error;
        EXPECT_LT(invocation.error.size(), 160u) << invocation.error;
    }
}

TEST(CommandLine, X11AsksForTheShowOnXWhateverItsMode) {
    struct Case {
        std::vector<std::string> arguments;
        const char* screensaverWindow;
        RunMode mode;
        bool x11;
    };
    const Case cases[] = {
        {{}, nullptr, RunMode::Standalone, false},
        {{"--x11"}, nullptr, RunMode::Standalone, true},
        {{"-x11"}, nullptr, RunMode::Standalone, true},
        {{"--x11", "--x11"}, nullptr, RunMode::Standalone, true},
        // The display modes are X's with or without it.
        {{"--x11", "-root"}, nullptr, RunMode::RootWindow, true},
        {{"-window-id", "0x2a", "--x11"}, nullptr, RunMode::GivenWindow, true},
        {{"--x11"}, "0x2a", RunMode::GivenWindow, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Shown(c.arguments, c.screensaverWindow));
        const Invocation invocation = Read(c.arguments, c.screensaverWindow);
        ASSERT_FALSE(invocation.Failed()) << invocation.error;
        EXPECT_EQ(invocation.mode, c.mode);
        EXPECT_EQ(invocation.x11, c.x11);
    }
    EXPECT_TRUE(Read({"--x11=1"}, nullptr).Failed());
}

TEST(CommandLine, HelpAndVersionAreAnsweredWithTextAlone) {
    struct Case {
        std::vector<std::string> arguments;
        const char* screensaverWindow;
        std::string begins;  // how the text starts
    };
    const std::string version = "zarvo " ZARVO_VERSION "\n";
    const Case cases[] = {
        {{"--help"}, nullptr, "usage: zarvo [-f | -root | -window-id ID | -window"},
        {{"-help"}, nullptr, "usage: "},
        {{"-h"}, nullptr, "usage: "},
        {{"--version"}, nullptr, version},
        {{"-version"}, nullptr, version},
        // Whatever the modes and the environment say, even when they are unusable.
        {{"-root", "--help"}, nullptr, "usage: "},
        {{"-window-id", "0x2a", "--version"}, nullptr, version},
        {{"--version"}, "junk", version},
        // Nothing after them is read: neither an unknown argument nor the other request.
        {{"--help", "-x"}, nullptr, "usage: "},
        {{"--version", "--help"}, nullptr, version},
        {{"--help", "--version"}, nullptr, "usage: "},
        {{"--help", "-window-id"}, nullptr, "usage: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Shown(c.arguments, c.screensaverWindow));
        const Invocation invocation = Read(c.arguments, c.screensaverWindow);
        EXPECT_FALSE(invocation.Failed()) << invocation.error;
        ASSERT_TRUE(invocation.Informs());
        EXPECT_EQ(invocation.text.rfind(c.begins, 0), 0u) << invocation.text;
        EXPECT_EQ(invocation.text.back(), '\n');
    }
}

TEST(CommandLine, TheHelpNamesEveryModeTheSoundAndTheExitStatuses) {
    const std::string help = Read({"--help"}, nullptr).text;
    for (const char* part : {"-root",
                             "-f, -daemonize",
                             "-window-id ID",
                             "$XSCREENSAVER_WINDOW",
                             "-window",
                             "-geometry WxH+X+Y",
                             "-display NAME",
                             "-fps",
                             "-no-fps",
                             "--sound FILE",
                             "--no-sound",
                             "-mono",
                             "-install",
                             "-noinstall",
                             "-visual NAME",
                             "-pair",
                             "-sync",
                             "one dash or two",
                             "zarvo.wav",
                             "--version",
                             "0 ",
                             "1 ",
                             "2 "}) {
        EXPECT_NE(help.find(part), std::string::npos) << part;
    }
    // A short usage: it fits a terminal without scrolling.
    std::size_t lines = 0;
    for (const char c : help) {
        lines += c == '\n';
    }
    EXPECT_LE(lines, 20u) << help;
    EXPECT_EQ(Read({"--version"}, nullptr).text, "zarvo " ZARVO_VERSION "\n");
}

TEST(CommandLine, TheHelpGivesTheSoundsPlacesInTheOrderTheyAreLookedAt) {
    const std::string help = Read({"--help"}, nullptr).text;
    std::size_t last = 0;
    for (const char* place : {"the program's folder", "$XDG_CONFIG_HOME/zarvo", "~/.config/zarvo",
                              "/usr/share/zarvo"}) {
        const std::size_t at = help.find(place);
        ASSERT_NE(at, std::string::npos) << place;
        EXPECT_GT(at, last) << place;
        last = at;
    }
}

TEST(CommandLine, TheHelpStatesTheLimitsAndStatusesACallerMayRelyOn) {
    const std::string help = Read({"--help"}, nullptr).text;
    for (const char* told : {"7680 x 4320", "5 s", "3 when the single-copy lock", "SIGHUP"}) {
        EXPECT_NE(help.find(told), std::string::npos) << told;
    }
}

TEST(CommandLine, QuotedValuesAreShortPrintableAscii) {
    std::string every;
    for (int c = 0; c < 256; ++c) every += static_cast<char>(c);
    for (const char c : Quoted(every, every.size())) {
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << static_cast<int>(static_cast<unsigned char>(c));
    }
    EXPECT_EQ(Quoted(std::string(20000, 'x'), 40), "\"" + std::string(40, 'x') + "...\"");
    EXPECT_EQ(Quoted("plain:0"), "\"plain:0\"");
    // Cut only past the limit: a value of just that length is shown whole.
    EXPECT_EQ(Quoted(std::string(39, 'x')), "\"" + std::string(39, 'x') + "\"");
    EXPECT_EQ(Quoted(std::string(40, 'x')), "\"" + std::string(40, 'x') + "\"");
    EXPECT_EQ(Quoted(std::string(41, 'x')), "\"" + std::string(40, 'x') + "...\"");
    EXPECT_EQ(Quoted(std::string(39, 'x') + "\n"), "\"" + std::string(39, 'x') + "\\x0a\"");
}

TEST(CommandLine, UnknownArgumentsAlsoShowTheUsage) {
    const Invocation invocation = Read({"-delay", "5"}, nullptr);
    EXPECT_EQ(
        invocation.error,
        "zarvo: unknown argument \"-delay\"; usage: zarvo [-f | -root | -window-id ID | -window] "
        "[OPTION]...");
}

TEST(CommandLine, AnEmptyArgumentVectorIsTheStandaloneShow) {
    // execve() may start a program with no argv[0] at all.
    const char* argv[] = {nullptr};
    const Invocation invocation = ReadCommandLine(0, argv, nullptr);
    EXPECT_FALSE(invocation.Failed());
    EXPECT_EQ(invocation.mode, RunMode::Standalone);
}

}  // namespace
}  // namespace zarvo::testing
