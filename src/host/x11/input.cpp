#include "host/x11/input.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "host/host.h"
#include "host/x11/module_window.h"
#include "host/x11/show_window.h"

namespace zarvo {

namespace {

// The modifier keys, which SDL reports as pressed when the window gains focus
// while they are held, as X knows them.
struct ModifierKey {
    KeySym X;
    SDL_Keycode Sdl;
};
constexpr ModifierKey kModifiers[] = {
    {XK_Control_L, SDLK_LCTRL}, {XK_Control_R, SDLK_RCTRL},  {XK_Shift_L, SDLK_LSHIFT},
    {XK_Shift_R, SDLK_RSHIFT},  {XK_Alt_L, SDLK_LALT},       {XK_Alt_R, SDLK_RALT},
    {XK_Super_L, SDLK_LGUI},    {XK_Super_R, SDLK_RGUI},     {XK_Meta_L, SDLK_LALT},
    {XK_Meta_R, SDLK_RALT},     {XK_Mode_switch, SDLK_MODE}, {XK_ISO_Level3_Shift, SDLK_MODE},
};

bool Down(Display* display, const char (&keys)[32], KeySym symbol) {
    const KeyCode code = XKeysymToKeycode(display, symbol);
    return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
}

// A window event of the window itself: what the show makes of it.
ShowInput OfWindowEvent(const SDL_Event& event) {
    switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            return {ShowInput::Close, 0, 0, FormControlMenu};
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            return {ShowInput::Exposed};
        default:
            return {};
    }
}

// A key pressed or let go, as the show's input.
ShowInput OfKey(const SDL_Event& event, Display* display, const HeldKeys& held) {
    const SDL_Keycode key = event.key.keysym.sym;
    if (event.type == SDL_KEYUP) {
        // SDL lets keys go when the focus leaves its window, and hears
        // nothing of a key let go elsewhere: only the keyboard itself tells.
        return held.Holds(key) ? ShowInput::Down(ModifiersDown(display)) : ShowInput{};
    }
    const int code = key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key & 0xFFFF;
    const Uint16 mod = event.key.keysym.mod;
    const int shift = ((mod & KMOD_SHIFT) != 0 ? 1 : 0) | ((mod & KMOD_CTRL) != 0 ? 2 : 0) |
                      ((mod & KMOD_ALT) != 0 ? 4 : 0);
    return ShowInput::Pressed(key, code, shift);
}

}  // namespace

std::vector<int> ModifiersDown(Display* display) {
    std::vector<int> down;
    if (display == nullptr) return down;
    char keys[32] = {};
    XQueryKeymap(display, keys);
    for (const ModifierKey& m : kModifiers) {
        if (Down(display, keys, m.X)) down.push_back(m.Sdl);
    }
    return down;
}

ShowInput TranslateShowEvent(const SDL_Event& event, const ShowWindow& show, const HeldKeys& held) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
            return {ShowInput::Click};
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return OfKey(event, show.XDisplay(), held);
        case SDL_SYSWMEVENT:
            if (show.IsScreenResize(event)) return {ShowInput::ScreenResized};
            break;
        case SDL_QUIT:  // the last window closed by its window manager
            return {ShowInput::Close, 0, 0, AppWindows};
        case SDL_WINDOWEVENT:
            if (event.window.windowID == SDL_GetWindowID(show.Window()))
                return OfWindowEvent(event);
            // The covers' exposures the server paints black by itself.
            if (show.IsCover(event.window.windowID) &&
                event.window.event == SDL_WINDOWEVENT_CLOSE) {
                return {ShowInput::Close, 0, 0, FormControlMenu};
            }
            break;
        default:
            break;
    }
    return {};
}

ShowInput TranslateWindowEvent(const SDL_Event& event, std::uint32_t windowId, _XDisplay* display,
                               const HeldKeys& held) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return OfKey(event, display, held);
        case SDL_QUIT:  // closed by its window manager
            return {ShowInput::Close, 0, 0, AppWindows};
        case SDL_WINDOWEVENT:
            if (event.window.windowID != windowId) break;
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) return {ShowInput::Resized};
            return OfWindowEvent(event);
        default:
            break;
    }
    return {};
}

ShowInput TranslateModuleEvent(const SDL_Event& event, const ModuleWindow& module) {
    switch (event.type) {
        case SDL_SYSWMEVENT:
            if (module.IsItsEnd(event)) return {ShowInput::WindowGone};
            break;
        case SDL_QUIT:
            return {ShowInput::Close, 0, 0, AppWindows};
        case SDL_WINDOWEVENT:
            if (event.window.windowID != SDL_GetWindowID(module.Window())) break;
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) return {ShowInput::Resized};
            return OfWindowEvent(event);
        default:
            break;
    }
    return {};
}

}  // namespace zarvo
