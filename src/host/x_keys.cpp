/*
 * Gives each X keysym a key number: the code point for a key that types a character, or a marked
 * USB usage for one that does not, with 0 for a keysym it does not know. ShowKeyCode narrows such
 * a number to the code for the show, and ShowShift packs the modifier state to go with it.
 */
#include "host/x_keys.h"

#include <X11/X.h>
#define XK_MISCELLANY
#define XK_LATIN1
#include <X11/keysymdef.h>

namespace zarvo {

namespace {

// Bit 30 lies above the last code point, 0x10FFFF, so a place never equals a character: Home is
// this bit with 74, while 74 alone is a capital J.
constexpr int kPlace = 1 << 30;  // a key without a character: its place's USB usage

struct Place {
    unsigned long Keysym;
    int Usage;
};

// The USB HID usages (keyboard page) of the keys without a character.
constexpr Place kPlaces[] = {
    {XK_Caps_Lock, 57},    {XK_Print, 70},      {XK_Scroll_Lock, 71}, {XK_Pause, 72},
    {XK_Insert, 73},       {XK_Home, 74},       {XK_Prior, 75},       {XK_End, 77},
    {XK_Next, 78},         {XK_Right, 79},      {XK_Left, 80},        {XK_Down, 81},
    {XK_Up, 82},           {XK_Num_Lock, 83},   {XK_KP_Divide, 84},   {XK_KP_Multiply, 85},
    {XK_KP_Subtract, 86},  {XK_KP_Add, 87},     {XK_KP_Enter, 88},    {XK_KP_End, 89},
    {XK_KP_1, 89},         {XK_KP_Down, 90},    {XK_KP_2, 90},        {XK_KP_Next, 91},
    {XK_KP_3, 91},         {XK_KP_Left, 92},    {XK_KP_4, 92},        {XK_KP_Begin, 93},
    {XK_KP_5, 93},         {XK_KP_Right, 94},   {XK_KP_6, 94},        {XK_KP_Home, 95},
    {XK_KP_7, 95},         {XK_KP_Up, 96},      {XK_KP_8, 96},        {XK_KP_Prior, 97},
    {XK_KP_9, 97},         {XK_KP_Insert, 98},  {XK_KP_0, 98},        {XK_KP_Delete, 99},
    {XK_KP_Decimal, 99},   {XK_Menu, 101},      {XK_KP_Equal, 103},   {XK_Help, 117},
    {XK_Control_L, 224},   {XK_Shift_L, 225},   {XK_Alt_L, 226},      {XK_Meta_L, 226},
    {XK_Super_L, 227},     {XK_Control_R, 228}, {XK_Shift_R, 229},    {XK_Alt_R, 230},
    {XK_Meta_R, 230},      {XK_Super_R, 231},   {XK_Mode_switch, 257}, {0xFE03 /* ISO_Level3_Shift */, 257},
};

}  // namespace

int KeyOfKeysym(unsigned long keysym) {
    // Keys that type a control character.
    switch (keysym) {
        case XK_BackSpace: return '\b';
        case XK_Tab: return '\t';
        case XK_Return: return '\r';
        case XK_Escape: return 27;
        case XK_Delete: return 127;
        default: break;
    }
    // The usages of the function keys come in two runs, F1 to F12 as 58 to 69 and F13 to F24 as
    // 104 to 115.
    if (keysym >= XK_F1 && keysym <= XK_F12) return kPlace | static_cast<int>(58 + keysym - XK_F1);
    if (keysym >= XK_F13 && keysym <= XK_F24) {
        return kPlace | static_cast<int>(104 + keysym - XK_F13);
    }
    // A keypad key's two keysyms, with Num Lock and without, share a usage: XK_KP_7 and XK_KP_Home
    // both give 95.
    for (const Place& place : kPlaces) {
        if (place.Keysym == keysym) return kPlace | place.Usage;
    }
    // Latin-1 keysyms are their characters; a letter's lower case is its key.
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) {
        const int c = static_cast<int>(keysym);
        // 0xD7 is the multiplication sign, amid the accented capitals, and has no lower case; 0xC9
        // becomes 0xE9.
        const bool capital = (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
        return capital ? c + 0x20 : c;
    }
    // Keysyms of the form 0x01000000 + a code point stand for that character.
    if (keysym >= 0x01000100 && keysym <= 0x0110FFFF) return static_cast<int>(keysym - 0x01000000);
    return 0;
}

// Letters go out as capitals, 97 as 65. Otherwise the low 16 bits remain, which drops the place
// bit.
int ShowKeyCode(int key) { return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key & 0xFFFF; }

// Shift, Control and Mod1 add 1, 2 and 4, so Shift with Control is 3; locks and mouse buttons in
// the state are ignored.
int ShowShift(unsigned state) {
    return ((state & ShiftMask) != 0 ? 1 : 0) | ((state & ControlMask) != 0 ? 2 : 0) |
           ((state & Mod1Mask) != 0 ? 4 : 0);
}

}  // namespace zarvo
