#include "host/sdl/x11.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xresource.h>

#include <cstdio>
#include <cstdlib>

#include "host/host.h"

namespace zarvo {

namespace {

// The resolution the desktop asks fonts to use, 96 when it says nothing.
double DotsPerInch(Display* display) {
    double dpi = 96;
    const char* resources = XResourceManagerString(display);
    if (resources == nullptr) return dpi;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (database == nullptr) return dpi;
    char* type = nullptr;
    XrmValue value{};
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
        char* end = nullptr;
        const double asked = std::strtod(value.addr, &end);
        if (end != value.addr && asked >= 24 && asked <= 960) dpi = asked;
    }
    XrmDestroyDatabase(database);
    return dpi;
}

// An X error while a window given by id is looked at: the id names no window.
bool probeFailed = false;
int NoteProbeError(Display*, XErrorEvent*) {
    probeFailed = true;
    return 0;
}

// X errors that are expected rather than the end of the process. SDL wakes
// its own wait for events by sending an event to the window over a second
// connection, which can reach the server after the window is destroyed at
// the end. A module's window belongs to the screen saver, which may destroy
// it while the show still draws in it: that is noted, and the show ends.
XID watchedWindow = 0;
bool watchedGone = false;
XErrorHandler xlibHandler = nullptr;
int ExpectedErrors(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    if (watchedWindow != 0 && error->resourceid == watchedWindow) {
        if (error->error_code == BadWindow || error->error_code == BadDrawable) watchedGone = true;
        return 0;
    }
    return xlibHandler != nullptr ? xlibHandler(display, error) : 0;
}

}  // namespace

DisplayProbe::DisplayProbe() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) {
        const char* name = std::getenv("DISPLAY");
        throw HostUnavailable(name != nullptr && name[0] != '\0'
                                  ? std::string("no X server answers at ") + name
                                  : std::string("DISPLAY is not set"));
    }
}

DisplayProbe::~DisplayProbe() { XCloseDisplay(static_cast<Display*>(display_)); }

DisplayFacts DisplayProbe::Facts() const {
    auto* display = static_cast<Display*>(display_);
    const int screen = DefaultScreen(display);
    DisplayFacts facts;
    facts.Depth = DefaultDepth(display, screen);
    facts.DotsPerInch = DotsPerInch(display);
    facts.DefaultVisual = XVisualIDFromVisual(DefaultVisual(display, screen));
    facts.Root = RootWindow(display, screen);
    facts.Name = DisplayString(display);
    return facts;
}

WindowFacts DisplayProbe::Window(unsigned long id) const { return ReadWindow(display_, id); }

WindowFacts ReadWindow(void* connection, unsigned long id) {
    auto* display = static_cast<Display*>(connection);
    XWindowAttributes attributes{};
    XSync(display, False);
    probeFailed = false;
    const XErrorHandler earlier = XSetErrorHandler(NoteProbeError);
    const Status got = XGetWindowAttributes(display, id, &attributes);
    XSync(display, False);
    XSetErrorHandler(earlier);
    WindowFacts facts;
    if (got == 0 || probeFailed) return facts;
    facts.Exists = true;
    facts.CanDraw = attributes.c_class == InputOutput;
    facts.Depth = attributes.depth;
    facts.Width = attributes.width;
    facts.Height = attributes.height;
    return facts;
}

void ExpectXErrors() {
    const XErrorHandler earlier = XSetErrorHandler(ExpectedErrors);
    if (earlier != ExpectedErrors) xlibHandler = earlier;
}

void WatchWindow(unsigned long id) {
    watchedWindow = id;
    watchedGone = false;
}

bool WatchedWindowGone() { return watchedGone; }
void NoteWatchedWindowGone() { watchedGone = true; }

std::string WindowName(unsigned long id) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}

}  // namespace zarvo
