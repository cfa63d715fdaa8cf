// A show top-most on its outputs that loses the keyboard has lost it to a
// locker, or to what else is started over it by no key (a key ends the
// show): it goes below that at once, covers and all, and goes on there
// unseen until the keyboard comes back to it, and then back above. A
// compositor may hand the keyboard back to it as the locker comes, while it
// is still the top-most (sway 1.7 with swaylock 1.7's layer surface: the
// locker's keys then go to the show): the keyboard counts as back only
// once the compositor has answered the show's going below.
#pragma once

namespace zarvo {

class LockerYield {
public:
    enum class Move { None, Lower, Raise };

    // At each read of the connection: whether the keyboard has left the
    // show's surfaces since the last read, whether it is on one of them now,
    // and whether the compositor has answered the last going below (a
    // roundtrip's end after it). Lower: each surface goes below whatever
    // else is top-most, and the realisation asks for that answer; Raise:
    // each goes back on top.
    Move Look(bool keyboardLeft, bool keyboardHeld, bool answered);
    bool Lowered() const { return state_ != State::Up; }

private:
    enum class State { Up, Lowering, Down };
    State state_ = State::Up;
};

}  // namespace zarvo
