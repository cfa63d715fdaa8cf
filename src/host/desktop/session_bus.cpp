#include "host/desktop/session_bus.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace zarvo {

void UseOnlyARunningSessionBus() {
    const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (named != nullptr && named[0] != '\0') return;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        struct stat info {};
        const std::string socket = std::string(runtime) + "/bus";
        if (stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) return;
    }
    // A transport libdbus does not know: connecting fails at once, quietly.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

}  // namespace zarvo
