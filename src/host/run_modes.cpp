/*
 * Keeps one row of settings for each run mode and answers the questions that follow from a row.
 * RowOf finds the row, OnWayland decides from it and the session whether Wayland is used, and
 * RoleOn turns the row's Wayland place into a surface role. Nothing here changes at run time.
 */
#include "host/run_modes.h"

#include <iterator>

namespace zarvo {

namespace {

constexpr DesktopRules kShow{
    .SingleCopy = true, .SoundOncePerDisplay = false, .ClosedBySignals = true};
// An idle tool's show may be one process an output: one sound among them.
constexpr DesktopRules kDaemonized{
    .SingleCopy = true, .SoundOncePerDisplay = true, .ClosedBySignals = true};
constexpr DesktopRules kWindow{
    .SingleCopy = false, .SoundOncePerDisplay = false, .ClosedBySignals = true};
// Both modes that use these rules also carry SignalMode::DisplayMode in their rows; the two
// settings belong together.
constexpr DesktopRules kDisplayMode{
    .SingleCopy = false, .SoundOncePerDisplay = true, .ClosedBySignals = false};

}  // namespace

// Rows are found by Mode, not by position, and their order differs from the enum's: GivenWindow is
// third there and fourth here. The first row is also RowOf's fallback, so it should stay
// Standalone.
const RunModeRow kRunModes[] = {
    {.Mode = RunMode::Standalone,
     .Name = "the show",
     .X = XPlace::FullScreen,
     .Wayland = WaylandPlace::TopMost,
     .EveryOutput = false,
     .Rules = kShow,
     .InputEnds = true,
     .HoldsIdleOff = true,
     .Detaches = false,
     .EndsWhenKeyboardTaken = false,
     .Signals = SignalMode::Show},
    {.Mode = RunMode::Daemonized,
     .Name = "the idle tool's show",
     .X = XPlace::FullScreen,
     .Wayland = WaylandPlace::TopMost,
     .EveryOutput = true,
     .Rules = kDaemonized,
     .InputEnds = true,
     .HoldsIdleOff = false,
     .Detaches = true,
     .EndsWhenKeyboardTaken = true,
     .Signals = SignalMode::Show},
    {.Mode = RunMode::OrdinaryWindow,
     .Name = "a window",
     .X = XPlace::Ordinary,
     .Wayland = WaylandPlace::None,
     .EveryOutput = false,
     .Rules = kWindow,
     .InputEnds = true,
     .HoldsIdleOff = false,
     .Detaches = false,
     .EndsWhenKeyboardTaken = false,
     .Signals = SignalMode::Show},
    {.Mode = RunMode::GivenWindow,
     .Name = "a display mode in a given window",
     .X = XPlace::GivenWindow,
     .Wayland = WaylandPlace::None,
     .EveryOutput = false,
     .Rules = kDisplayMode,
     .InputEnds = false,
     .HoldsIdleOff = false,
     .Detaches = false,
     .EndsWhenKeyboardTaken = false,
     .Signals = SignalMode::DisplayMode},
    {.Mode = RunMode::RootWindow,
     .Name = "-root",
     .X = XPlace::RootWindow,
     .Wayland = WaylandPlace::Background,
     .EveryOutput = true,
     .Rules = kDisplayMode,
     .InputEnds = false,
     .HoldsIdleOff = false,
     .Detaches = false,
     .EndsWhenKeyboardTaken = false,
     .Signals = SignalMode::DisplayMode},
};
// Counted here because the header declares the array without a bound, so its users cannot take the
// size themselves.
const std::size_t kRunModeRows = std::size(kRunModes);

const RunModeRow& RowOf(RunMode mode) {
    for (const RunModeRow& row : kRunModes) {
        if (row.Mode == mode) return row;
    }
    // A mode without a row is treated as Standalone, so the returned reference is valid for any
    // value.
    return kRunModes[0];
}

bool OnWayland(const RunModeRow& row, bool waylandNamed, bool x11Asked) {
    // A place of None wins over the session: GivenWindow stays on X even with a Wayland display
    // named.
    return row.Wayland != WaylandPlace::None && waylandNamed && !x11Asked;
}

std::optional<SurfaceRole> RoleOn(WaylandPlace place, bool layerShellOffered) {
    switch (place) {
        case WaylandPlace::TopMost:
            // Top-most has a fallback and so yields a role either way, while Background without
            // layer-shell ends in nullopt.
            return layerShellOffered ? SurfaceRole::Overlay : SurfaceRole::FullScreen;
        case WaylandPlace::Background:
            if (layerShellOffered) return SurfaceRole::Background;
            break;
        case WaylandPlace::None:
            break;
    }
    return std::nullopt;
}

}  // namespace zarvo
