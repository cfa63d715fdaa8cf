// SDL's events as the show's: a click, a key with its shift state, a request
// to close, a part of the window to draw again, a module's window resized or
// gone, the screen resized under the show's own window. Modifier keys already
// held when the window appears (the short-cut that started the program, say)
// end nothing until let go and pressed again.
#pragma once

#include <cstdint>
#include <set>

union SDL_Event;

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

class Input {
public:
    // Input on the show's own window and its covers; a module ignores input.
    explicit Input(const ShowWindow* show) : show_(show) {}
    explicit Input(const ModuleWindow* module) : module_(module) {}

    // A new show: no keys are held over from the last.
    void Reset() { heldAtShow_.clear(); }
    // The window appears: the modifiers down now are reported as pressed.
    void NoteHeldModifiers();
    ShowInput Translate(const SDL_Event& event);
    // Some key held since the window appeared is still taken to be held.
    bool HoldsKeys() const { return !heldAtShow_.empty(); }
    // Forgets the keys held since the window appeared that are up now. SDL
    // lets keys go when the focus leaves its window, and hears nothing of a
    // key let go elsewhere: only the keyboard itself tells.
    void ForgetReleased();

private:
    std::uint32_t WindowId() const;

    const ShowWindow* show_ = nullptr;
    const ModuleWindow* module_ = nullptr;
    std::set<int> heldAtShow_;
};

}  // namespace zarvo
