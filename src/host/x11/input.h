// X's events as the show's (host/show_input.h): a click, a key with its
// shift state, a request to close, a part of the window to draw again, a
// module's or an ordinary window resized, a module's window gone, the screen
// resized under the show's own window; and for the keys held as the window
// appears, what the keyboard says is down.
#pragma once

#include <vector>

#include "host/show_input.h"

struct _XDisplay;
union _XEvent;

namespace zarvo {

class ShowWindow;
class ModuleWindow;

// The modifier keys down now, numbered as host/x_keys.h numbers keys;
// none without a display. Only modifiers count as held on X: a key held
// as the window appears that types something repeats, and so is pressed.
std::vector<int> ModifiersDown(_XDisplay* display);

// The standalone show's input: every key and click ends it, on its window
// and on the covers. Here and in an ordinary window, a held key let go has
// the keyboard itself asked what is down (held: the stage's filter, which
// the result goes through).
ShowInput TranslateShowEvent(const _XEvent& event, const ShowWindow& show, const HeldKeys& held);
// An ordinary window's: a key ends it, and so does its window manager's
// close; a click only focuses it. A change of its size is Resized.
ShowInput TranslateWindowEvent(const _XEvent& event, unsigned long window, _XDisplay* display,
                               const HeldKeys& held);
// A display mode's: it ends when the screen saver ends it, not on input.
ShowInput TranslateModuleEvent(const _XEvent& event, const ModuleWindow& module);

}  // namespace zarvo
