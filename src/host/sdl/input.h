// SDL's events as the show's: a click, a key with its shift state, a request
// to close, a part of the window to draw again, a module's or an ordinary
// window resized, a module's window gone, the screen resized under the show's
// own window. Modifier keys already held when the window appears (the
// short-cut that started the program, say) end nothing until let go and
// pressed again.
#pragma once

#include <cstdint>
#include <set>

union SDL_Event;
struct _XDisplay;

namespace zarvo {

class ShowWindow;
class ModuleWindow;

struct ShowInput {
    enum Kind { Nothing, Click, Key, Close, Exposed, Resized, ScreenResized, WindowGone };
    Kind What = Nothing;
    int KeyCode = 0;
    int Shift = 0;
    int UnloadMode = 0;  // for Close
};

// The modifier keys that were down when the show's window appeared.
class HeldKeys {
public:
    // A new show: no keys are held over from the last.
    void Clear() { held_.clear(); }
    // The window appears: the modifiers down now are taken to be held.
    void NoteHeldModifiers(_XDisplay* display);
    bool Any() const { return !held_.empty(); }
    bool Holds(int key) const { return held_.count(key) != 0; }
    // Forgets those that are up now. SDL lets keys go when the focus leaves
    // its window, and hears nothing of a key let go elsewhere: only the
    // keyboard itself tells.
    void ForgetReleased(_XDisplay* display);

private:
    std::set<int> held_;
};

// The standalone show's input: every key and click ends it, on its window
// and on the covers.
ShowInput TranslateShowEvent(const SDL_Event& event, const ShowWindow& show, HeldKeys& held);
// An ordinary window's (windowId SDL's id of it): a key ends it, and so does
// its window manager's close; a click only focuses it.
ShowInput TranslateWindowEvent(const SDL_Event& event, std::uint32_t windowId, _XDisplay* display,
                               HeldKeys& held);
// A display mode's: it ends when the screen saver ends it, not on input.
ShowInput TranslateModuleEvent(const SDL_Event& event, const ModuleWindow& module);

}  // namespace zarvo
