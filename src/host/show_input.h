// The show's input in one type, whichever server it comes from: a key
// pressed or let go, a click, the keyboard come to the show's windows with
// the keys down then, what the keyboard says is down now, a request to
// close, and the changes to the show's window that have it drawn again or
// started again. Each realisation only translates its server's events into
// it; what the show makes of them is decided here, where a test reaches it.
#pragma once

#include <set>
#include <utility>
#include <vector>

namespace zarvo {

struct ShowInput {
    enum Kind {
        Nothing,
        Click,
        Key,            // pressed: KeyCode and Shift are the show's
        KeyLetGo,       // as the server saw it let go
        KeyboardCame,   // to the show's windows; Keys were down as it came
        KeysDown,       // the keyboard asked: Keys are down now, and no others
        Close,          // UnloadMode says who asks
        Exposed,        // a part of the window is to be drawn again
        Resized,        // the show's window; the show starts again where its size changed
        ScreenResized,  // under the show's own window: it starts again in windows made anew
        WindowGone,     // a display mode's window
    };
    Kind What = Nothing;
    int KeyCode = 0;
    int Shift = 0;
    int UnloadMode = 0;
    // Which key, in the realisation's own numbering: how a key held is told
    // apart from the others (for Key and KeyLetGo).
    int Which = 0;
    std::vector<int> Keys = {};  // in the same numbering, for KeyboardCame and KeysDown

    static ShowInput Pressed(int which, int keyCode, int shift) {
        return {Key, keyCode, shift, 0, which, {}};
    }
    static ShowInput LetGo(int which) { return {KeyLetGo, 0, 0, 0, which, {}}; }
    static ShowInput Came(std::vector<int> down) {
        return {KeyboardCame, 0, 0, 0, 0, std::move(down)};
    }
    static ShowInput Down(std::vector<int> down) { return {KeysDown, 0, 0, 0, 0, std::move(down)}; }
};

// Keys already down as the keyboard comes to the show (the short-cut that
// started the program, say) end nothing until let go and pressed again.
// A key counts as let go once the server says so, or once the keyboard,
// asked, says it is up: each realisation tells what its server can.
class HeldKeys {
public:
    // A new show: nothing is held over from the last.
    void Clear() { held_.clear(); }
    // What of input reaches the show: Nothing for a held key pressed, and
    // for what only tells which keys are held, which is taken note of here.
    ShowInput Pass(ShowInput input);
    bool Any() const { return !held_.empty(); }
    bool Holds(int which) const { return held_.count(which) != 0; }

private:
    std::set<int> held_;
};

}  // namespace zarvo
