// The show's input as both realisations hand it on, and the rule on keys
// held as the keyboard comes: each case a run of inputs, each input with
// what of it reaches the show.
#include "host/show_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"

namespace zarvo {
namespace {

// Two keys, as a realisation numbers them: a modifier held from the
// short-cut that started the program, and another one.
constexpr int kCtrl = 29, kAlt = 56, kSpace = 57;

// One input fed to HeldKeys and the kind that should come back. A swallowed input comes back as
// Nothing, so every step has an answer to compare.
struct Step {
    ShowInput In;
    ShowInput::Kind Reaches;  // what of it reaches the show
};

// The same number goes in as the key and as the key code, with no shift, as these cases need not
// tell them apart; the second test gives them different values.
ShowInput Press(int key) { return ShowInput::Pressed(key, key, 0); }

// The steps go through one HeldKeys in order, so what a step expects rests on the inputs before
// it.
struct Case {
    std::string Name;
    std::vector<Step> Steps;
};

// Came replaces the held set, LetGo takes one key out and Down only narrows the set. With 29 and
// 56 held, a Down of 56 and 57 leaves 56 alone: a press of 29 then passes and one of 56 does not.
// Down never adds a key, so 57 still passes when pressed.
TEST(HeldKeys, KeysDownAsTheKeyboardComesEndNothingUntilLetGoAndPressedAgain) {
    const auto nothing = ShowInput::Nothing, key = ShowInput::Key;
    const std::vector<Case> cases = {
        {"a key down as the keyboard came, pressed again (repeated) and again",
         {{ShowInput::Came({kCtrl}), nothing}, {Press(kCtrl), nothing}, {Press(kCtrl), nothing}}},
        {"another key meanwhile", {{ShowInput::Came({kCtrl}), nothing}, {Press(kSpace), key}}},
        {"let go, as the server says, then pressed",
         {{ShowInput::Came({kCtrl}), nothing},
          {ShowInput::LetGo(kCtrl), nothing},
          {Press(kCtrl), key}}},
        {"let go of another key: the held one still held",
         {{ShowInput::Came({kCtrl}), nothing},
          {ShowInput::LetGo(kSpace), nothing},
          {Press(kCtrl), nothing}}},
        {"the keyboard asked says one of two is up",
         {{ShowInput::Came({kCtrl, kAlt}), nothing},
          {ShowInput::Down({kAlt, kSpace}), nothing},
          {Press(kCtrl), key},
          {Press(kAlt), nothing}}},
        {"the keyboard asked says it is down still (a key let go only as the focus left)",
         {{ShowInput::Came({kCtrl}), nothing},
          {ShowInput::Down({kCtrl}), nothing},
          {Press(kCtrl), nothing}}},
        {"a key the keyboard says is down, never held, ends the show pressed",
         {{ShowInput::Came({}), nothing},
          {ShowInput::Down({kSpace}), nothing},
          {Press(kSpace), key}}},
        {"the keyboard coming again with other keys down: those are held, the first let go",
         {{ShowInput::Came({kCtrl}), nothing},
          {ShowInput::Came({kAlt}), nothing},
          {Press(kAlt), nothing},
          {Press(kCtrl), key}}},
        {"nothing held: every key ends the show",
         {{Press(kCtrl), key}, {ShowInput::LetGo(kCtrl), nothing}, {Press(kCtrl), key}}},
        {"clicks, closes and changes to the window pass while a key is held",
         {{ShowInput::Came({kCtrl}), nothing},
          {{ShowInput::Click}, ShowInput::Click},
          {{ShowInput::Close}, ShowInput::Close},
          {{ShowInput::Exposed}, ShowInput::Exposed},
          {{ShowInput::Resized}, ShowInput::Resized},
          {{ShowInput::ScreenResized}, ShowInput::ScreenResized},
          {{ShowInput::WindowGone}, ShowInput::WindowGone},
          {Press(kCtrl), nothing}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Made afresh for each case, or keys held over from one would swallow presses in the next.
        HeldKeys held;
        for (std::size_t i = 0; i < c.Steps.size(); ++i) {
            SCOPED_TRACE("input " + std::to_string(i + 1));
            EXPECT_EQ(held.Pass(c.Steps[i].In).What, c.Steps[i].Reaches);
        }
    }
}

TEST(HeldKeys, WhatPassesIsWhatCameAndANewShowHoldsNothingOver) {
    HeldKeys held;
    // Two keys, so that LetGo and Down below each have one to remove.
    held.Pass(ShowInput::Came({kCtrl, kAlt}));
    EXPECT_TRUE(held.Any());
    EXPECT_TRUE(held.Holds(kCtrl));
    EXPECT_FALSE(held.Holds(kSpace));

    // Key, key code and shift all differ here, so a mix-up between them would show.
    const ShowInput key = held.Pass(ShowInput::Pressed(kSpace, 'A', 3));
    EXPECT_EQ(key.What, ShowInput::Key);
    EXPECT_EQ(key.KeyCode, 'A');
    EXPECT_EQ(key.Shift, 3);
    // The unload mode must survive the passage too, even with keys held.
    const ShowInput close = held.Pass({ShowInput::Close, 0, 0, AppWindows});
    EXPECT_EQ(close.What, ShowInput::Close);
    EXPECT_EQ(close.UnloadMode, AppWindows);

    // LetGo removes 29; the report of no key down then drops 56, the one left.
    held.Pass(ShowInput::LetGo(kCtrl));
    held.Pass(ShowInput::Down({}));
    EXPECT_FALSE(held.Any()) << "every held key let go";

    // Clear forgets a held key without any word of its release, so the very next press of 29
    // reaches the show.
    held.Pass(ShowInput::Came({kCtrl}));
    held.Clear();
    EXPECT_FALSE(held.Any());
    EXPECT_EQ(held.Pass(Press(kCtrl)).What, ShowInput::Key);
}

}  // namespace
}  // namespace zarvo
