#include "host/show_input.h"

#include <iterator>

namespace zarvo {

ShowInput HeldKeys::Pass(ShowInput input) {
    switch (input.What) {
        case ShowInput::Key:
            if (Holds(input.Which)) return {};
            return input;
        case ShowInput::KeyLetGo:
            held_.erase(input.Which);
            return {};
        case ShowInput::KeyboardCame:
            // The server's word on what is down: a key let go while the
            // keyboard was elsewhere, unheard then, is let go now.
            held_ = std::set<int>(input.Keys.begin(), input.Keys.end());
            return {};
        case ShowInput::KeysDown: {
            const std::set<int> down(input.Keys.begin(), input.Keys.end());
            for (auto held = held_.begin(); held != held_.end();) {
                held = down.count(*held) != 0 ? std::next(held) : held_.erase(held);
            }
            return {};
        }
        default:
            return input;
    }
}

}  // namespace zarvo
