// SDL's events as the show's (host/show_input.h): a click, a key with its
// shift state, a request to close, a part of the window to draw again, a
// module's or an ordinary window resized, a module's window gone, the screen
// resized under the show's own window; and for the keys held as the window
// appears, what the keyboard says is down.
#pragma once

#include <cstdint>
#include <vector>

#include "host/show_input.h"

union SDL_Event;
struct _XDisplay;

namespace zarvo {

class ShowWindow;
class ModuleWindow;

// The modifier keys down now, as SDL numbers them; none without a display.
// Only modifiers count as held on X: SDL reports those, and only those, as
// pressed on its window when it gains the focus while they are down.
std::vector<int> ModifiersDown(_XDisplay* display);

// The standalone show's input: every key and click ends it, on its window
// and on the covers. Here and in an ordinary window, SDL's word that a held
// key was let go has the keyboard itself asked what is down (held: the
// stage's filter, which the result goes through).
ShowInput TranslateShowEvent(const SDL_Event& event, const ShowWindow& show, const HeldKeys& held);
// An ordinary window's (windowId SDL's id of it): a key ends it, and so does
// its window manager's close; a click only focuses it.
ShowInput TranslateWindowEvent(const SDL_Event& event, std::uint32_t windowId, _XDisplay* display,
                               const HeldKeys& held);
// A display mode's: it ends when the screen saver ends it, not on input.
ShowInput TranslateModuleEvent(const SDL_Event& event, const ModuleWindow& module);

}  // namespace zarvo
