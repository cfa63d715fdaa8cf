#include "host/x11/x11.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <X11/Xproto.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "host/host.h"
#include "host/quoted.h"
#include "host/start_errors.h"
#include "host/unique_fd.h"

namespace zarvo {

namespace {

// What a connection expects of its errors, kept with the connection itself
// (Xlib's context table), where the handler, which is the process's, finds it.
struct ConnectionErrors {
    std::vector<bool*> noted;  // of the XErrorsNoted living on it, innermost last
    XID watched = 0;           // a display mode's window
    bool watchedGone = false;
    int users = 0;
};

// The same context every time it is asked for, with nothing to keep.
XContext ErrorsContext() { return XStringToContext("zarvo-x-errors"); }

ConnectionErrors* ErrorsOf(Display* display) {
    XPointer found = nullptr;
    if (XFindContext(display, 0, ErrorsContext(), &found) != 0) return nullptr;
    return reinterpret_cast<ConnectionErrors*>(found);
}

ConnectionErrors& TakeErrors(Display* display) {
    ConnectionErrors* errors = ErrorsOf(display);
    if (errors == nullptr) {
        errors = new ConnectionErrors;
        XSaveContext(display, 0, ErrorsContext(), reinterpret_cast<XPointer>(errors));
    }
    ++errors->users;
    return *errors;
}

void LetGoOfErrors(Display* display) {
    ConnectionErrors* errors = ErrorsOf(display);
    if (errors == nullptr || --errors->users > 0) return;
    XDeleteContext(display, 0, ErrorsContext());
    delete errors;
}

// Xlib's own handler, which reports the error and ends the process.
int XlibDefault(Display* display, XErrorEvent* error) {
    const XErrorHandler current = XSetErrorHandler(nullptr);
    const XErrorHandler xlib = XSetErrorHandler(current);
    return xlib != nullptr && xlib != current ? xlib(display, error) : 0;
}

int ExpectedErrors(Display* display, XErrorEvent* error) {
    // A message to another client's window (XScreenSaver's) can reach the
    // server after that window is gone: nothing was to come of it.
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    if (ConnectionErrors* errors = ErrorsOf(display)) {
        if (!errors->noted.empty()) {
            for (bool* noted : errors->noted) *noted = true;
            return 0;
        }
        // Once a display mode's window is gone, whatever still refers to it
        // or to what was made on it (a graphics context, say) fails in turn.
        if (errors->watched != 0 && (error->resourceid == errors->watched || errors->watchedGone)) {
            if (error->error_code == BadWindow || error->error_code == BadDrawable) {
                errors->watchedGone = true;
            }
            return 0;
        }
    }
    return XlibDefault(display, error);
}

// Where stderr goes for a while: nowhere, then back.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved_.Reset(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3));
        const UniqueFd nowhere(open("/dev/null", O_WRONLY | O_CLOEXEC));
        if (saved_ && nowhere) dup2(nowhere.Get(), STDERR_FILENO);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_) dup2(saved_.Get(), STDERR_FILENO);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    UniqueFd saved_;
};

struct Attempt {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    Display* display = nullptr;
};

// The connection, or HostUnavailable with one line of printable text naming
// the display. Xlib has no time-out of its own: the attempt runs on a thread
// of its own, left behind, blocked, when the server does not answer.
Display* OpenQuietly() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || name[0] == '\0') throw HostUnavailable("DISPLAY is not set");
    const std::string shown = Quoted(name);
    auto attempt = std::make_shared<Attempt>();
    bool finished = false;
    {
        const QuietStderr quiet;
        try {
            std::thread([attempt] {
                Display* display = XOpenDisplay(nullptr);
                const std::lock_guard<std::mutex> hold(attempt->mutex);
                attempt->display = display;
                attempt->finished = true;
                attempt->done.notify_all();
            }).detach();
        } catch (const std::system_error&) {
            throw HostUnavailable("no thread to open display " + shown + " on");
        }
        std::unique_lock<std::mutex> hold(attempt->mutex);
        finished = attempt->done.wait_for(hold, std::chrono::seconds(DisplayAnswerSeconds),
                                          [&] { return attempt->finished; });
    }
    if (!finished) {
        throw HostUnavailable("the X server at " + shown + " did not answer within " +
                              std::to_string(DisplayAnswerSeconds) + " s");
    }
    if (attempt->display == nullptr) throw HostUnavailable("no X server answers at " + shown);
    return attempt->display;
}

}  // namespace

KeptConnection::KeptConnection() : display_(OpenQuietly()) {
    // Before its first question about a window that may not be there.
    ExpectXErrors();
}

KeptConnection::~KeptConnection() { XCloseDisplay(display_); }

DisplayFacts KeptConnection::Facts() const {
    Display* display = display_;
    const int screen = DefaultScreen(display);
    DisplayFacts facts;
    facts.Depth = DefaultDepth(display, screen);
    facts.DefaultVisual = XVisualIDFromVisual(DefaultVisual(display, screen));
    facts.Root = RootWindow(display, screen);
    facts.Name = DisplayString(display);
    return facts;
}

WindowFacts KeptConnection::Window(unsigned long id) const { return ReadWindow(display_, id); }

Rect KeptConnection::PrimaryMonitor() const {
    // An older server would refuse the request as one it does not know.
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(display_, &event, &error) ||
        !XRRQueryVersion(display_, &major, &minor) || major * 100 + minor < 105) {
        return {};
    }
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display_, DefaultRootWindow(display_), True, &count);
    Rect primary;
    for (int i = 0; i < count; ++i) {
        const XRRMonitorInfo& m = monitors[i];
        if (m.primary) {
            primary = {m.x, m.y, m.x + m.width, m.y + m.height};
            break;
        }
    }
    if (monitors != nullptr) XRRFreeMonitors(monitors);
    return primary;
}

XErrorsNoted::XErrorsNoted(Display* display) : display_(display) {
    // Errors of earlier requests are not this one's to note.
    XSync(display_, False);
    TakeErrors(display_).noted.push_back(&noted_);
}

XErrorsNoted::~XErrorsNoted() {
    XSync(display_, False);
    if (ConnectionErrors* errors = ErrorsOf(display_)) errors->noted.pop_back();
    LetGoOfErrors(display_);
}

WatchedWindow::WatchedWindow(Display* display, unsigned long id) : display_(display) {
    ConnectionErrors& errors = TakeErrors(display_);
    errors.watched = id;
    errors.watchedGone = false;
}

WatchedWindow::~WatchedWindow() {
    // What was asked while it was watched has its errors, if any, noted.
    XSync(display_, False);
    if (ConnectionErrors* errors = ErrorsOf(display_)) errors->watched = 0;
    LetGoOfErrors(display_);
}

bool WatchedWindow::Gone() const {
    const ConnectionErrors* errors = ErrorsOf(display_);
    return errors != nullptr && errors->watchedGone;
}

void WatchedWindow::NoteGone() {
    if (ConnectionErrors* errors = ErrorsOf(display_)) errors->watchedGone = true;
}

WindowFacts ReadWindow(Display* display, unsigned long id) {
    XWindowAttributes attributes{};
    Status got = 0;
    bool failed = false;
    {
        const XErrorsNoted errors(display);
        got = XGetWindowAttributes(display, id, &attributes);
        failed = errors.Any();
    }
    WindowFacts facts;
    if (got == 0 || failed) return facts;
    facts.Exists = true;
    facts.CanDraw = attributes.c_class == InputOutput;
    facts.Depth = attributes.depth;
    facts.Width = attributes.width;
    facts.Height = attributes.height;
    return facts;
}

void ExpectXErrors() { XSetErrorHandler(ExpectedErrors); }

std::string WindowName(unsigned long id) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}

}  // namespace zarvo
