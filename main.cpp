// zarvo: the full-screen show on the current X display.
#include <cstdio>

#include "app/form1.h"
#include "host/sdl_host.h"

int main() {
    try {
        zarvo::SdlHost host;
        return zarvo::RunShow(host);
    } catch (const zarvo::HostUnavailable& e) {
        std::fprintf(stderr, "zarvo: cannot open display: %s\n", e.what());
        return 1;
    }
}
