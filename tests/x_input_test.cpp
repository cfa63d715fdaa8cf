// The rules of the X host that need no server: which number a key has (the
// held-key filter tells keys apart by it, the show is told its code), the
// shift state the show is told, and a RandR mode's refresh as the pace.
#include <gtest/gtest.h>
// clang-format off
#include <X11/X.h>
#include <X11/keysym.h>
// clang-format on

#include "host/refresh.h"
#include "host/x_keys.h"

namespace zarvo {
namespace {

constexpr int kPlace = 1 << 30;

TEST(XKeys, AKeyHasOneNumberWhateverIsHeldWithItAndTheShowIsToldItsCode) {
    struct Case {
        const char* Name;
        unsigned long Keysym;
        int Key;
        int ShowCode;
    };
    const Case cases[] = {
        {"a letter", XK_a, 'a', 'A'},
        {"the same letter shifted", XK_A, 'a', 'A'},
        {"a digit", XK_7, '7', '7'},
        {"space", XK_space, ' ', ' '},
        {"a Latin-1 letter, shifted", XK_Eacute, 0xE9, 0xE9},
        {"a Latin-1 sign that has no case", XK_multiply, 0xD7, 0xD7},
        {"Return", XK_Return, '\r', '\r'},
        {"Escape", XK_Escape, 27, 27},
        {"Delete", XK_Delete, 127, 127},
        {"F1", XK_F1, kPlace | 58, 58},
        {"F12", XK_F12, kPlace | 69, 69},
        {"F13", XK_F13, kPlace | 104, 104},
        {"the left arrow", XK_Left, kPlace | 80, 80},
        {"the keypad's 1, Num Lock off", XK_KP_End, kPlace | 89, 89},
        {"the keypad's 1, Num Lock on", XK_KP_1, kPlace | 89, 89},
        {"the left control", XK_Control_L, kPlace | 224, 224},
        {"the right control", XK_Control_R, kPlace | 228, 228},
        {"Meta, as Alt", XK_Meta_L, kPlace | 226, 226},
        {"AltGr", XK_ISO_Level3_Shift, kPlace | 257, 257},
        {"a keysym of the Unicode form", 0x1000430, 0x430, 0x430},
        {"a keysym of no key", XK_VoidSymbol, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(KeyOfKeysym(c.Keysym), c.Key);
        EXPECT_EQ(ShowKeyCode(KeyOfKeysym(c.Keysym)), c.ShowCode);
    }
}

TEST(XKeys, TheShowsShiftIsShiftControlAndAltAlone) {
    EXPECT_EQ(ShowShift(0), 0);
    EXPECT_EQ(ShowShift(ShiftMask), 1);
    EXPECT_EQ(ShowShift(ControlMask | Mod1Mask), 6);
    // Caps Lock, Num Lock (Mod2) and the buttons are no shift of the show's.
    EXPECT_EQ(ShowShift(LockMask | Mod2Mask | Button1Mask | ShiftMask), 1);
}

TEST(XRefresh, AModesRefreshIsTheWholeRateItRoundsToWithinTheRangeThatPaces) {
    struct Case {
        const char* Name;
        unsigned long Clock;
        unsigned HTotal, VTotal;
        bool Interlaced, DoubleScan;
        double Frame;
    };
    const Case cases[] = {
        {"1080p at 60 Hz", 148500000, 2200, 1125, false, false, 1.0 / 60},
        {"59.94 Hz, as 60", 148351648, 2200, 1125, false, false, 1.0 / 60},
        {"144 Hz", 586000000, 2720, 1496, false, false, 1.0 / 144},
        {"1080i: two fields a frame", 74250000, 2200, 1125, true, false, 1.0 / 60},
        {"double-scanned 320x240", 25175000, 800, 525, false, true, 1.0 / 30},
        {"below 20 Hz", 40000000, 1056, 3000, false, false, 0},
        {"no clock", 0, 2200, 1125, false, false, 0},
        {"no totals", 148500000, 0, 0, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_DOUBLE_EQ(FrameOfMode(c.Clock, c.HTotal, c.VTotal, c.Interlaced, c.DoubleScan),
                         c.Frame);
    }
}

}  // namespace
}  // namespace zarvo
