#include "host/sdl/x11.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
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

#include "host/host.h"
#include "host/quoted.h"

namespace zarvo {

namespace {

// Errors noted while an XErrorsNoted lives; Xlib's handlers are the process's.
bool errorNoted = false;
int NoteError(Display*, XErrorEvent*) {
    errorNoted = true;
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
    // After each change to a window SDL asks where it now lies, through its
    // parent: the root has none (resource 0), nor has a window just
    // destroyed. Only a position goes unknown, which nothing here uses.
    if (error->error_code == BadWindow &&
        (error->request_code == X_TranslateCoords || error->request_code == X_QueryTree)) {
        return 0;
    }
    // Once a module's window is gone, whatever still refers to it or to
    // what was made on it (a graphics context, say) fails in turn.
    if (watchedWindow != 0 && (error->resourceid == watchedWindow || watchedGone)) {
        if (error->error_code == BadWindow || error->error_code == BadDrawable) watchedGone = true;
        return 0;
    }
    return xlibHandler != nullptr ? xlibHandler(display, error) : 0;
}

// Where stderr goes for a while: nowhere, then back.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && nowhere >= 0) dup2(nowhere, STDERR_FILENO);
        if (nowhere >= 0) close(nowhere);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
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

KeptConnection::KeptConnection() : display_(OpenQuietly()) {}

KeptConnection::~KeptConnection() { XCloseDisplay(static_cast<Display*>(display_)); }

DisplayFacts KeptConnection::Facts() const {
    auto* display = static_cast<Display*>(display_);
    const int screen = DefaultScreen(display);
    DisplayFacts facts;
    facts.Depth = DefaultDepth(display, screen);
    facts.DefaultVisual = XVisualIDFromVisual(DefaultVisual(display, screen));
    facts.Root = RootWindow(display, screen);
    facts.Name = DisplayString(display);
    return facts;
}

WindowFacts KeptConnection::Window(unsigned long id) const { return ReadWindow(display_, id); }

XErrorsNoted::XErrorsNoted(void* display) : display_(display) {
    // Errors of earlier requests are not this one's to note.
    XSync(static_cast<Display*>(display_), False);
    errorNoted = false;
    earlier_ = reinterpret_cast<void*>(XSetErrorHandler(NoteError));
}

XErrorsNoted::~XErrorsNoted() {
    XSync(static_cast<Display*>(display_), False);
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(earlier_));
}

bool XErrorsNoted::Any() const {
    // Asked after a reply, or after XSync: by then the error, if any, has come.
    return errorNoted;
}

void XErrorsNoted::Reset() { errorNoted = false; }

WindowFacts ReadWindow(void* connection, unsigned long id) {
    auto* display = static_cast<Display*>(connection);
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
