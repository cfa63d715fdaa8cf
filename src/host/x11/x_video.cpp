#include "host/x11/x_video.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <string>

#include "host/host.h"
#include "host/start_errors.h"

namespace zarvo {

XWindowOf XWindowBehind(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return {};
    return {info.info.x11.display, info.info.x11.window};
}

namespace {

void SetHints(const VideoHints& hints) {
    // Only X: SDL would otherwise fall back to drivers that show nothing.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // SDL keeps screen savers away while it runs, by resetting the idle time
    // and telling them of user activity.
    if (hints.AllowScreenSaver) SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // What the show's request to keep screen savers away says on the session bus.
    SDL_SetHint(SDL_HINT_APP_NAME, "zarvo");
    SDL_SetHint(SDL_HINT_SCREENSAVER_INHIBIT_ACTIVITY_NAME, "Showing zarvo");
    // The signals are the program's own (see host/signals.h).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (hints.Display != nullptr && hints.Display->Depth <= 8) {
        // SDL would pick an 8-bit TrueColor visual if the server has one; the
        // default visual is the one whose colormap the desktop shares.
        SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID,
                    std::to_string(hints.Display->DefaultVisual).c_str());
    }
}

[[noreturn]] void Unavailable(const char* what) {
    throw HostUnavailable(std::string(what) + SDL_GetError());
}

}  // namespace

XVideo::XVideo(const VideoHints& hints) {
    SetHints(hints);
    ExpectXErrors();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) Unavailable("");
    // Events held apart from video, so that starting video again (for a new
    // screen size) leaves the event queue as it is.
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        SDL_Quit();
        Unavailable("no events: ");
    }
}

XVideo::~XVideo() { SDL_Quit(); }

void XVideo::Restart() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) Unavailable("");
}

std::vector<Monitor> XVideo::Monitors(const Rect& primary) const {
    std::vector<Monitor> monitors;
    const int displays = SDL_GetNumVideoDisplays();
    if (displays < 1) Unavailable("no screen: ");
    for (int i = 0; i < displays; ++i) {
        SDL_Rect area{};
        Monitor monitor;
        monitor.Id = static_cast<std::uint32_t>(i);
        // One SDL cannot read stays in the list, empty, and is passed over.
        if (SDL_GetDisplayBounds(i, &area) == 0 && area.w > 0 && area.h > 0) {
            monitor.Area = {area.x, area.y, area.x + area.w, area.y + area.h};
        }
        monitor.Primary = !primary.Empty() && monitor.Area == primary;
        monitors.push_back(monitor);
    }
    return monitors;
}

double XVideo::Frame(int display) const {
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= 20 &&
        mode.refresh_rate <= 1000) {
        return 1.0 / mode.refresh_rate;
    }
    return 0;
}

}  // namespace zarvo
