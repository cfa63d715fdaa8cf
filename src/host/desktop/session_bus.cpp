/*
 * Finds a session bus that is already there, from the environment or from a socket in the runtime
 * folder. UseOnlyARunningSessionBus changes the environment when there is neither, and
 * RunningSessionBusAddress reads that change back as no bus.
 */
#include "host/desktop/session_bus.h"

#include <dbus/dbus.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace zarvo {

namespace {

// A transport libdbus does not know: connecting fails at once, quietly.
constexpr const char* kNoBus = "disabled:";

// The user's bus socket in the runtime folder, where there is one.
std::string UserBusSocket() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/') return {};
    struct stat info {};
    const std::string socket = std::string(runtime) + "/bus";
    if (stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return {};
    return socket;
}

}  // namespace

void UseOnlyARunningSessionBus() {
    const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (named != nullptr && named[0] != '\0') return;
    if (!UserBusSocket().empty()) return;
    // Overwriting matters: the variable may be set but empty, and would otherwise stay so.
    setenv("DBUS_SESSION_BUS_ADDRESS", kNoBus, 1);
}

std::string RunningSessionBusAddress() {
    const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (named != nullptr && named[0] != '\0') {
        return std::string(named) == kNoBus ? std::string() : std::string(named);
    }
    const std::string socket = UserBusSocket();
    if (socket.empty()) return {};
    // A path may hold bytes an address cannot, so a space becomes %20. The result is libdbus's
    // memory, hence dbus_free.
    char* escaped = dbus_address_escape_value(socket.c_str());
    if (escaped == nullptr) return {};
    std::string address = std::string("unix:path=") + escaped;
    dbus_free(escaped);
    return address;
}

}  // namespace zarvo
