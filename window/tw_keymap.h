// TwKeyMap: the two lookups between platform key codes and TwKey. The platform key codes are
// USB HID keyboard usages, which is what SDL scancodes are, so a code names a key's position.
#pragma once

// A key code outside 0..255, or one without a TwKey, gives TWKEY_NULL. Left and right Shift,
// Ctrl and Alt give their sided TwKey (TWKEY_LEFT_SHIFT ...).
int TwKeyMapFromScancode(int scancode);
// A key outside 0..110, or one the keyboard never produces, gives 0. The common TWKEY_SHIFT,
// TWKEY_CTRL and TWKEY_ALT give the left key's code.
int TwKeyMapToScancode(int twKey);
// The code of the key's own place: the JIS ] key's (0x32) for the backslash's code (0x31) where
// TwKeyAtTheBackslashCode says so. `unshifted` is the character the key types without Shift
// (0 for none).
int TwUnfoldedScancode(int scancode, char32_t unshifted);
