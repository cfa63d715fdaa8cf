// The session bus, as SDL reaches it through libdbus (to keep screen savers
// away, to find input methods): asked for it where none is named, libdbus
// launches one for the X display (dbus-launch and a dbus-daemon), and those
// live on after the program, until the X server ends.
#pragma once

#include <string>

namespace zarvo {

// Leaves the session bus to be used only where there is one: the one named by
// $DBUS_SESSION_BUS_ADDRESS, or else the user's bus at $XDG_RUNTIME_DIR/bus,
// which libdbus looks for itself; with neither, names an address libdbus
// cannot reach, so that nothing is launched. Call before SDL starts.
void UseOnlyARunningSessionBus();

// The address of that running bus, as libdbus would find it; empty where
// there is none (nothing named, or only the address that reaches nothing).
std::string RunningSessionBusAddress();

}  // namespace zarvo
