#include "host/x11/input.h"

#include <X11/Xlib.h>

#include <X11/keysym.h>

#include "host/host.h"
#include "host/x11/module_window.h"
#include "host/x11/show_window.h"
#include "host/x11/top_window.h"
#include "host/x_keys.h"

namespace zarvo {

namespace {

// The modifier keys, as X knows them.
constexpr KeySym kModifiers[] = {
    XK_Control_L, XK_Control_R, XK_Shift_L, XK_Shift_R,      XK_Alt_L,           XK_Alt_R,
    XK_Super_L,   XK_Super_R,   XK_Meta_L,  XK_Meta_R,       XK_Mode_switch,     XK_ISO_Level3_Shift,
};

bool Down(Display* display, const char (&keys)[32], KeySym symbol) {
    const KeyCode code = XKeysymToKeycode(display, symbol);
    return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
}

// What a window of the show's own that is not resized by the show makes of
// a change to it: drawn again.
ShowInput OfOwnWindow(const XEvent& event, Window window) {
    switch (event.type) {
        case Expose:
            if (event.xexpose.window == window && event.xexpose.count == 0) {
                return {ShowInput::Exposed};
            }
            break;
        case MapNotify:
            if (event.xmap.window == window) return {ShowInput::Exposed};
            break;
        default:
            break;
    }
    return {};
}

// A key pressed or let go, as the show's input.
ShowInput OfKey(const XEvent& event, Display* display, const HeldKeys& held) {
    XKeyEvent key = event.xkey;
    // The key's own symbol, not shifted: the same key whatever is held with it.
    const int which = KeyOfKeysym(XLookupKeysym(&key, 0));
    if (event.type == KeyRelease) {
        // Only the keyboard tells of a key let go while the focus was elsewhere.
        return held.Holds(which) ? ShowInput::Down(ModifiersDown(display)) : ShowInput{};
    }
    return ShowInput::Pressed(which, ShowKeyCode(which), ShowShift(event.xkey.state));
}

bool IsKey(const XEvent& event) { return event.type == KeyPress || event.type == KeyRelease; }

}  // namespace

std::vector<int> ModifiersDown(Display* display) {
    std::vector<int> down;
    if (display == nullptr) return down;
    char keys[32] = {};
    XQueryKeymap(display, keys);
    for (const KeySym m : kModifiers) {
        if (Down(display, keys, m)) down.push_back(KeyOfKeysym(m));
    }
    return down;
}

ShowInput TranslateShowEvent(const XEvent& event, const ShowWindow& show, const HeldKeys& held) {
    Display* display = show.XDisplay();
    const Window window = show.XWindow();
    if (event.type == ButtonPress) return {ShowInput::Click};
    if (IsKey(event)) return OfKey(event, display, held);
    if (show.IsScreenResize(event)) return {ShowInput::ScreenResized};
    if (IsCloseRequest(display, event, window) ||
        (event.type == ClientMessage && show.IsCover(event.xclient.window) &&
         IsCloseRequest(display, event, event.xclient.window))) {
        return {ShowInput::Close, 0, 0, FormControlMenu};
    }
    if (event.type == ConfigureNotify && event.xconfigure.window == window) {
        return {ShowInput::Exposed};
    }
    // The covers' exposures the server paints black by itself.
    return OfOwnWindow(event, window);
}

ShowInput TranslateWindowEvent(const XEvent& event, Window window, Display* display,
                               const HeldKeys& held) {
    if (IsKey(event)) return OfKey(event, display, held);
    if (IsCloseRequest(display, event, window)) return {ShowInput::Close, 0, 0, FormControlMenu};
    if (event.type == ConfigureNotify && event.xconfigure.window == window) {
        return {ShowInput::Resized};
    }
    return OfOwnWindow(event, window);
}

ShowInput TranslateModuleEvent(const XEvent& event, const ModuleWindow& module) {
    if (module.IsItsEnd(event)) return {ShowInput::WindowGone};
    if (event.type == ConfigureNotify && event.xconfigure.window == module.Id()) {
        return {ShowInput::Resized};
    }
    return OfOwnWindow(event, module.Id());
}

}  // namespace zarvo
