#include "host/locker_yield.h"

namespace zarvo {

LockerYield::Move LockerYield::Look(bool keyboardLeft, bool keyboardHeld, bool answered) {
    switch (state_) {
        case State::Up:
            if (!keyboardLeft) return Move::None;
            state_ = State::Lowering;
            return Move::Lower;
        case State::Lowering:
            // What came before the answer was sent before the compositor
            // saw the show go below.
            if (!answered) return Move::None;
            state_ = State::Down;
            [[fallthrough]];
        case State::Down:
            if (!keyboardHeld) return Move::None;
            state_ = State::Up;
            return Move::Raise;
    }
    return Move::None;
}

}  // namespace zarvo
