/*
 * Creates the program's top-level windows and carries on the conversation with the window manager
 * about them. Before a window is mapped its wishes are written as properties, which a window
 * manager reads at mapping; afterwards they go as client messages to the root window. So
 * MakeTopWindow comes first, then MapTopWindow, and RaiseTopWindow and KeepOnTop only on a mapped
 * window. Events read later are offered to AnswerWindowManager and IsCloseRequest. Nothing is kept
 * here between calls: the caller holds the display and the window id.
 */
#include "host/x11/top_window.h"

#include <X11/Xlib.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstring>

#include "host/x11/x11.h"

namespace zarvo {

namespace {

constexpr char kName[] = "zarvo";
// StructureNotifyMask is what brings MapNotify, which MapTopWindow waits for; without it that wait
// would not end.
constexpr long kEvents = KeyPressMask | KeyReleaseMask | ButtonPressMask | ExposureMask |
                         StructureNotifyMask | FocusChangeMask;

// _NET_WM_STATE's client message: what to do with the state named.
constexpr long kStateAdd = 1;

Atom Intern(Display* display, const char* name) { return XInternAtom(display, name, False); }

// Format 32 means an array of C longs to Xlib, even where a long has 64 bits. Atom is an unsigned
// long, so the array passes as it is; an array of 32-bit ints would be misread.
void SetAtoms(Display* display, Window window, const char* property, const Atom* atoms,
              int count) {
    XChangeProperty(display, window, Intern(display, property), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms), count);
}

void SetCardinal(Display* display, Window window, const char* property, long value) {
    XChangeProperty(display, window, Intern(display, property), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
}

void Describe(Display* display, Window window, const Rect& area, const TopWindowStyle& style) {
    // WM_NAME, WM_CLASS, WM_CLIENT_MACHINE, WM_LOCALE_NAME, the size and input hints.
    XTextProperty name{};
    char* names[] = {const_cast<char*>(kName)};
    // On failure name stays zeroed, so its value is null and the XFree below is skipped.
    XStringListToTextProperty(names, 1, &name);
    XSizeHints* size = XAllocSizeHints();
    XWMHints* hints = XAllocWMHints();
    XClassHint* kind = XAllocClassHint();
    if (size != nullptr) {
        size->flags = USPosition;
        size->x = area.Left;
        size->y = area.Top;
        if (style.FullScreen) {
            // Of the monitor's size and no other.
            size->flags |= PMinSize | PMaxSize;
            // Least equal to greatest leaves no room to resize: an area from 1920 to 3840 across
            // gives 1920 for both.
            size->min_width = size->max_width = area.Width();
            size->min_height = size->max_height = area.Height();
        }
    }
    if (hints != nullptr) {
        hints->flags = InputHint | StateHint;
        // Together with WM_TAKE_FOCUS below, this tells the window manager that it may set the
        // focus itself and that the program also takes it when offered.
        hints->input = True;
        hints->initial_state = NormalState;
    }
    if (kind != nullptr) {
        kind->res_name = const_cast<char*>(kName);
        kind->res_class = const_cast<char*>(kName);
    }
    XSetWMProperties(display, window, &name, &name, nullptr, 0, size, hints, kind);
    if (name.value != nullptr) XFree(name.value);
    if (size != nullptr) XFree(size);
    if (hints != nullptr) XFree(hints);
    if (kind != nullptr) XFree(kind);

    XChangeProperty(display, window, Intern(display, "_NET_WM_NAME"),
                    Intern(display, "UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(kName),
                    static_cast<int>(std::strlen(kName)));
    // A process id means something only along with the machine it runs on, which XSetWMProperties
    // has set above.
    SetCardinal(display, window, "_NET_WM_PID", static_cast<long>(getpid()));
    // Drawn straight to the screen where a compositor would only copy it.
    SetCardinal(display, window, "_NET_WM_BYPASS_COMPOSITOR", 1);
    const Atom protocols[] = {Intern(display, "WM_DELETE_WINDOW"), Intern(display, "WM_TAKE_FOCUS"),
                              Intern(display, "_NET_WM_PING")};
    XSetWMProtocols(display, window, const_cast<Atom*>(protocols), 3);
    const Atom type = Intern(display, "_NET_WM_WINDOW_TYPE_NORMAL");
    SetAtoms(display, window, "_NET_WM_WINDOW_TYPE", &type, 1);
    if (!style.FullScreen) return;

    // No decorations: Motif's hints, flags "decorations" and none of them.
    const long motif[5] = {2, 0, 0, 0, 0};
    // This property's type is the same atom as its name.
    const Atom motifHints = Intern(display, "_MOTIF_WM_HINTS");
    XChangeProperty(display, window, motifHints, motifHints, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(motif), 5);
    // Read by the window manager as it maps the window.
    const Atom states[] = {Intern(display, "_NET_WM_STATE_ABOVE"),
                           Intern(display, "_NET_WM_STATE_SKIP_TASKBAR"),
                           Intern(display, "_NET_WM_STATE_SKIP_PAGER")};
    // Written straight into the property, which holds only while the window is unmapped. Once it
    // is mapped the window manager owns the state and has to be asked, as KeepOnTop does.
    SetAtoms(display, window, "_NET_WM_STATE", states, 3);
}

// A message to the window manager about a mapped window of the program's.
void TellWindowManager(Display* display, Window window, const char* type, long a, long b,
                       long c) {
    // Zeroed, so the two data words not filled in below are sent as 0.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = Intern(display, type);
    event.xclient.format = 32;
    event.xclient.data.l[0] = a;
    event.xclient.data.l[1] = b;
    event.xclient.data.l[2] = c;
    // Sent to the root window with the masks a window manager selects there; the window meant is
    // named only inside the event. It is not flushed here: the callers do that.
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureNotifyMask | SubstructureRedirectMask, &event);
}

// Xlib calls this while it searches the queue, so it must make no Xlib call itself. The last
// argument points to the caller's Window, which has to outlive the wait.
Bool IsMapOf(Display*, XEvent* event, XPointer window) {
    return event->type == MapNotify &&
           event->xmap.window == *reinterpret_cast<const Window*>(window);
}

}  // namespace

Window MakeTopWindow(Display* display, const Rect& area, const TopWindowStyle& style) {
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    unsigned long mask = CWEventMask | CWBorderPixel;
    attributes.event_mask = kEvents;
    attributes.border_pixel = BlackPixel(display, screen);
    if (style.Black) {
        // Every exposure painted black at once, at any depth, with nothing sent from here.
        attributes.background_pixel = BlackPixel(display, screen);
        // Without this bit the window has no background, and the server leaves exposed parts
        // unpainted.
        mask |= CWBackPixel;
    }
    const Window window = XCreateWindow(
        display, RootWindow(display, screen), area.Left, area.Top,
        static_cast<unsigned>(area.Width()), static_cast<unsigned>(area.Height()), 0,
        CopyFromParent, InputOutput, CopyFromParent, mask, &attributes);
    if (window == 0) return 0;
    Describe(display, window, area, style);
    return window;
}

// For a window not yet mapped: one already mapped brings no new MapNotify, and the wait would go
// on. WindowStage keeps to this with its shown_ flag.
void MapTopWindow(Display* display, Window window) {
    XMapRaised(display, window);
    XEvent mapped;
    // The other events stay queued, in order, for the show to read.
    XIfEvent(display, &mapped, IsMapOf, reinterpret_cast<XPointer>(&window));
    // Goes back to the head of the queue, so the event loop still sees the mapping, though ahead
    // of events that came before it.
    XPutBackEvent(display, &mapped);
}

void RaiseTopWindow(Display* display, Window window) {
    XRaiseWindow(display, window);
    // Source 1: an ordinary program's request.
    TellWindowManager(display, window, "_NET_ACTIVE_WINDOW", 1, CurrentTime, 0);
    XFlush(display);
}

void FocusTopWindow(Display* display, Window window) {
    XWindowAttributes attributes{};
    // Focusing a window that is not viewable is an error, and it can be unmapped or destroyed
    // between the question and the request. The destructor syncs, so such an error arrives while
    // it is still noted rather than reaching Xlib's handler, which ends the process.
    const XErrorsNoted errors(display);
    if (XGetWindowAttributes(display, window, &attributes) == 0 ||
        attributes.map_state != IsViewable) {
        return;
    }
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
}

void KeepOnTop(Display* display, Window window) {
    TellWindowManager(display, window, "_NET_WM_STATE", kStateAdd,
                      static_cast<long>(Intern(display, "_NET_WM_STATE_ABOVE")), 0);
    XFlush(display);
}

bool AnswerWindowManager(Display* display, const XEvent& event) {
    if (event.type != ClientMessage || event.xclient.format != 32 ||
        event.xclient.message_type != Intern(display, "WM_PROTOCOLS")) {
        return false;
    }
    const Atom what = static_cast<Atom>(event.xclient.data.l[0]);
    if (what == Intern(display, "_NET_WM_PING")) {
        XEvent answer = event;
        // The answer is the ping itself, its data untouched, with only the window changed to the
        // root; the data tells the window manager which ping and window it belongs to.
        answer.xclient.window = DefaultRootWindow(display);
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureNotifyMask | SubstructureRedirectMask, &answer);
        XFlush(display);
        return true;
    }
    if (what == Intern(display, "WM_TAKE_FOCUS")) {
        const XErrorsNoted errors(display);
        // The time comes from the message, not CurrentTime, so the server ignores an offer older
        // than the last focus change.
        XSetInputFocus(display, event.xclient.window, RevertToParent,
                       static_cast<Time>(event.xclient.data.l[1]));
        return true;
    }
    // A close request ends here too, unanswered, and is left for IsCloseRequest.
    return false;
}

bool IsCloseRequest(Display* display, const XEvent& event, Window window) {
    // The type is tested first because the xclient member of the union holds meaning only for a
    // ClientMessage.
    return event.type == ClientMessage && event.xclient.window == window &&
           event.xclient.format == 32 &&
           event.xclient.message_type == Intern(display, "WM_PROTOCOLS") &&
           static_cast<Atom>(event.xclient.data.l[0]) == Intern(display, "WM_DELETE_WINDOW");
}

void ShowPointerOver(Display* display, Window window, bool shown) {
    if (shown) {
        XUndefineCursor(display, window);
        return;
    }
    // A cursor of one pixel, its mask empty: nothing is drawn.
    static const char nothing[1] = {0};
    const Pixmap empty = XCreateBitmapFromData(display, window, nothing, 1, 1);
    if (empty == 0) return;
    XColor black{};
    const Cursor blank = XCreatePixmapCursor(display, empty, empty, &black, &black, 0, 0);
    // The cursor no longer needs the bitmap once it is made.
    XFreePixmap(display, empty);
    XDefineCursor(display, window, blank);
    // The window keeps its cursor; the id is not needed again.
    XFreeCursor(display, blank);
}

}  // namespace zarvo
