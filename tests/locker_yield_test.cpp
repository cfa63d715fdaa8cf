// A top-most show's going below a locker that took the keyboard and coming
// back above once it is gone: each case the reads of the connection as a
// compositor orders its events, with the move each read asks for.
#include "host/locker_yield.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarvo {
namespace {

using Move = LockerYield::Move;

struct Read {
    bool Left;      // the keyboard left since the last read
    bool Held;      // it is on the show now
    bool Answered;  // the compositor has answered the last going below
    Move Asked;
};

struct Case {
    std::string Name;
    std::vector<Read> Reads;
};

TEST(LockerYield, GoesBelowWhatTookTheKeyboardAndBackOnceItComesBack) {
    const std::vector<Case> cases = {
        {"nothing takes the keyboard",
         {{false, true, true, Move::None}, {false, true, true, Move::None}}},
        // sway 1.7 with swaylock 1.7: the keyboard leaves and comes straight
        // back to the show, the top-most still; it leaves again once the
        // show is below, and comes back as the locker ends.
        {"given back as the locker comes, before the show is below",
         {{true, true, true, Move::Lower},
          {false, true, false, Move::None},
          {true, false, true, Move::None},
          {false, false, true, Move::None},
          {false, true, true, Move::Raise},
          {false, true, true, Move::None}}},
        // kwin's lock screen: the keyboard leaves for the lock and comes
        // back as it ends.
        {"taken for the whole lock",
         {{true, false, true, Move::Lower},
          {false, false, true, Move::None},
          {false, true, true, Move::Raise}}},
        {"the taker gone before the compositor answered",
         {{true, false, true, Move::Lower},
          {false, true, false, Move::None},
          {false, true, true, Move::Raise}}},
        {"taken again once back above",
         {{true, false, true, Move::Lower},
          {false, true, true, Move::Raise},
          {true, false, true, Move::Lower},
          {false, true, true, Move::Raise}}},
        {"leaves meanwhile below change nothing",
         {{true, false, true, Move::Lower},
          {true, false, true, Move::None},
          {true, false, true, Move::None},
          {false, true, true, Move::Raise}}},
    };
    for (const Case& c : cases) {
        LockerYield yield;
        bool lowered = false;
        for (std::size_t i = 0; i < c.Reads.size(); ++i) {
            SCOPED_TRACE(c.Name + ", read " + std::to_string(i));
            const Read& r = c.Reads[i];
            EXPECT_EQ(yield.Look(r.Left, r.Held, r.Answered), r.Asked);
            if (r.Asked != Move::None) lowered = r.Asked == Move::Lower;
            EXPECT_EQ(yield.Lowered(), lowered);
        }
    }
}

}  // namespace
}  // namespace zarvo
