// zarvo: the full-screen show on the current X display, or, started the way
// screen savers start their display modes, the show inside a window of theirs.
#include <cstdio>
#include <cstdlib>

#include "app/form1.h"
#include "command_line.h"
#include "host/sdl/sdl_host.h"
#include "host/sdl/single_copy_lock.h"

namespace {

zarvo::ShowPlace PlaceOf(const zarvo::Invocation& invocation) {
    switch (invocation.mode) {
        case zarvo::RunMode::GivenWindow:
            return {zarvo::ShowPlace::GivenWindow, invocation.windowId};
        case zarvo::RunMode::RootWindow:
            return {zarvo::ShowPlace::RootWindow};
        case zarvo::RunMode::Standalone:
            break;
    }
    return {};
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
    try {
        zarvo::SdlHost host(PlaceOf(invocation));
        // Only a module's window changes size under the show: it starts again at the new size.
        while (zarvo::RunShow(host) == zarvo::ShowEnd::Resized) {
        }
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
    }
}
