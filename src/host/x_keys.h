// The keys of an X keyboard in the numbering the show's keys have always
// had on X: a key that types a character is that character as typed without
// shift (Latin-1, or the code point of a keysym of the Unicode form; the
// older keysyms of other scripts have none and share 0), every other key the
// USB usage of its place on a keyboard with bit 30 set (F1, the arrows,
// the modifiers...). The show's key code is then a letter's capital, or
// the number's low 16 bits.
#pragma once

namespace zarvo {

// 0 for a keysym with no such number.
int KeyOfKeysym(unsigned long keysym);
// What Form_KeyDown is told of that key.
int ShowKeyCode(int key);
// Form_KeyDown's shift argument from X's modifier state: 1 shift, 2 control, 4 alt.
int ShowShift(unsigned state);

}  // namespace zarvo
