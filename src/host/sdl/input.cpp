/*
 * Turns one SDL event at a time into at most one request to the host, for either a module's window
 * or the show's own window and its covers. Clicks and keys are passed on only for the latter.
 * Modifiers found down on the X keyboard go into heldAtShow_, and Translate swallows their presses
 * until ForgetReleased finds them up. The host therefore notes them just before it shows the
 * window.
 */
#include "host/sdl/input.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <iterator>

#include "host/raster_host.h"
#include "host/sdl/module_window.h"
#include "host/sdl/show_window.h"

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

// The keymap has one bit for each keycode, eight to a byte: keycode 37 is bit 5 of keys[4].
// Keycode 0 means that no key gives the symbol.
bool Down(Display* display, const char (&keys)[32], KeySym symbol) {
    const KeyCode code = XKeysymToKeycode(display, symbol);
    return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
}

}  // namespace

std::uint32_t Input::WindowId() const {
    SDL_Window* window = show_ != nullptr ? show_->Window() : module_->Window();
    return SDL_GetWindowID(window);
}

void Input::NoteHeldModifiers() {
    if (show_ == nullptr || show_->XDisplay() == nullptr) return;
    auto* display = static_cast<Display*>(show_->XDisplay());
    char keys[32] = {};
    XQueryKeymap(display, keys);
    for (const ModifierKey& m : kModifiers) {
        if (Down(display, keys, m.X)) heldAtShow_.insert(m.Sdl);
    }
}

void Input::ForgetReleased() {
    // Without an X connection the keyboard cannot be asked, and a key kept here would go on being
    // ignored, so all are forgotten.
    if (show_ == nullptr || show_->XDisplay() == nullptr) {
        heldAtShow_.clear();
        return;
    }
    auto* display = static_cast<Display*>(show_->XDisplay());
    char keys[32] = {};
    XQueryKeymap(display, keys);
    for (auto held = heldAtShow_.begin(); held != heldAtShow_.end();) {
        bool down = false;
        // XK_Alt_L and XK_Meta_L share SDLK_LALT, so the whole table is searched: the key counts
        // as held while either is down.
        for (const ModifierKey& m : kModifiers) {
            if (m.Sdl == *held && Down(display, keys, m.X)) down = true;
        }
        held = down ? std::next(held) : heldAtShow_.erase(held);
    }
}

ShowInput Input::Translate(const SDL_Event& event) {
    const bool module = module_ != nullptr;
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (module) break;  // a module ends when the screen saver ends it
            return {ShowInput::Click};
        case SDL_KEYDOWN: {
            if (module) break;
            const SDL_Keycode key = event.key.keysym.sym;
            // SDL reports modifiers already held when the window appears as
            // pressed on it.
            if (heldAtShow_.count(key) != 0) break;
            // Letters take their capital's code, 'a' (97) giving 65; other keys keep their low 16
            // bits, so 0x400000E0 gives 0xE0.
            const int code = key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key & 0xFFFF;
            const Uint16 mod = event.key.keysym.mod;
            // Shift is 1, Ctrl 2 and Alt 4, combined as bits: Shift with Alt gives 5.
            const int shift = ((mod & KMOD_SHIFT) != 0 ? 1 : 0) | ((mod & KMOD_CTRL) != 0 ? 2 : 0) |
                              ((mod & KMOD_ALT) != 0 ? 4 : 0);
            return {ShowInput::Key, code, shift};
        }
        case SDL_KEYUP:
            // The event alone does not prove the key is up, since SDL also releases keys when
            // focus leaves, so the keyboard decides.
            if (heldAtShow_.count(event.key.keysym.sym) != 0) ForgetReleased();
            break;
        case SDL_SYSWMEVENT:
            if (module && module_->IsItsEnd(event)) return {ShowInput::WindowGone};
            if (!module && show_->IsScreenResize(event)) return {ShowInput::ScreenResized};
            break;
        case SDL_QUIT:  // also what SIGINT and SIGTERM become
            return {ShowInput::Close, 0, 0, AppWindows};
        case SDL_WINDOWEVENT:
            if (event.window.windowID != WindowId()) {
                // Their exposures the server paints black by itself.
                if (!module && show_->IsCover(event.window.windowID) &&
                    event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    return {ShowInput::Close, 0, 0, FormControlMenu};
                }
                break;
            }
            // Must come before the switch below, which would turn a module's new size into a mere
            // repaint instead of a new start.
            if (module && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                return {ShowInput::Resized};
            }
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    return {ShowInput::Close, 0, 0, FormControlMenu};
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    return {ShowInput::Exposed};
                default:
                    break;
            }
            break;
        default:
            break;
    }
    return {};
}

}  // namespace zarvo
