// The key map's rows, in TwKey order. A TwKey names a key by position, as the US key at that
// place; the comment names the SDL scancode (SDL_SCANCODE_...). Keys not listed (PRINTSCRN,
// TENENTER, WHEELUP, WHEELDOWN, CONTEXT) are never produced by the keyboard; codes not listed
// (Print Screen, the Windows keys, the ISO key left of Z ...) give no key.
#include "tw_key_table.h"

#include "keycodes/tw_keys.h"

namespace {

// clang-format off
const TwKeyMapRow kRows[] = {
    {TWKEY_SPACE,        0x2C, kBothWays},  // SPACE
    {TWKEY_0,            0x27, kBothWays},  // 0
    {TWKEY_1,            0x1E, kBothWays},  // 1
    {TWKEY_2,            0x1F, kBothWays},  // 2
    {TWKEY_3,            0x20, kBothWays},  // 3
    {TWKEY_4,            0x21, kBothWays},  // 4
    {TWKEY_5,            0x22, kBothWays},  // 5
    {TWKEY_6,            0x23, kBothWays},  // 6
    {TWKEY_7,            0x24, kBothWays},  // 7
    {TWKEY_8,            0x25, kBothWays},  // 8
    {TWKEY_9,            0x26, kBothWays},  // 9
    {TWKEY_A,            0x04, kBothWays},  // A
    {TWKEY_B,            0x05, kBothWays},  // B
    {TWKEY_C,            0x06, kBothWays},  // C
    {TWKEY_D,            0x07, kBothWays},  // D
    {TWKEY_E,            0x08, kBothWays},  // E
    {TWKEY_F,            0x09, kBothWays},  // F
    {TWKEY_G,            0x0A, kBothWays},  // G
    {TWKEY_H,            0x0B, kBothWays},  // H
    {TWKEY_I,            0x0C, kBothWays},  // I
    {TWKEY_J,            0x0D, kBothWays},  // J
    {TWKEY_K,            0x0E, kBothWays},  // K
    {TWKEY_L,            0x0F, kBothWays},  // L
    {TWKEY_M,            0x10, kBothWays},  // M
    {TWKEY_N,            0x11, kBothWays},  // N
    {TWKEY_O,            0x12, kBothWays},  // O
    {TWKEY_P,            0x13, kBothWays},  // P
    {TWKEY_Q,            0x14, kBothWays},  // Q
    {TWKEY_R,            0x15, kBothWays},  // R
    {TWKEY_S,            0x16, kBothWays},  // S
    {TWKEY_T,            0x17, kBothWays},  // T
    {TWKEY_U,            0x18, kBothWays},  // U
    {TWKEY_V,            0x19, kBothWays},  // V
    {TWKEY_W,            0x1A, kBothWays},  // W
    {TWKEY_X,            0x1B, kBothWays},  // X
    {TWKEY_Y,            0x1C, kBothWays},  // Y
    {TWKEY_Z,            0x1D, kBothWays},  // Z
    {TWKEY_ESC,          0x29, kBothWays},  // ESCAPE
    {TWKEY_F1,           0x3A, kBothWays},  // F1
    {TWKEY_F2,           0x3B, kBothWays},  // F2
    {TWKEY_F3,           0x3C, kBothWays},  // F3
    {TWKEY_F4,           0x3D, kBothWays},  // F4
    {TWKEY_F5,           0x3E, kBothWays},  // F5
    {TWKEY_F6,           0x3F, kBothWays},  // F6
    {TWKEY_F7,           0x40, kBothWays},  // F7
    {TWKEY_F8,           0x41, kBothWays},  // F8
    {TWKEY_F9,           0x42, kBothWays},  // F9
    {TWKEY_F10,          0x43, kBothWays},  // F10
    {TWKEY_F11,          0x44, kBothWays},  // F11
    {TWKEY_F12,          0x45, kBothWays},  // F12
    {TWKEY_CAPSLOCK,     0x39, kBothWays},  // CAPSLOCK
    {TWKEY_SCROLLLOCK,   0x47, kBothWays},  // SCROLLLOCK
    {TWKEY_PAUSEBREAK,   0x48, kBothWays},  // PAUSE
    {TWKEY_BS,           0x2A, kBothWays},  // BACKSPACE
    {TWKEY_TAB,          0x2B, kBothWays},  // TAB
    {TWKEY_ENTER,        0x28, kBothWays},  // RETURN
    {TWKEY_ENTER,        0x58, kCodeToKey}, // KP_ENTER: the keypad Enter arrives as ENTER
    {TWKEY_SHIFT,        0xE1, kKeyToCode}, // LSHIFT: the common key stands for the left one
    {TWKEY_CTRL,         0xE0, kKeyToCode}, // LCTRL
    {TWKEY_ALT,          0xE2, kKeyToCode}, // LALT
    {TWKEY_INS,          0x49, kBothWays},  // INSERT
    {TWKEY_DEL,          0x4C, kBothWays},  // DELETE
    {TWKEY_HOME,         0x4A, kBothWays},  // HOME
    {TWKEY_END,          0x4D, kBothWays},  // END
    {TWKEY_PAGEUP,       0x4B, kBothWays},  // PAGEUP
    {TWKEY_PAGEDOWN,     0x4E, kBothWays},  // PAGEDOWN
    {TWKEY_UP,           0x52, kBothWays},  // UP
    {TWKEY_DOWN,         0x51, kBothWays},  // DOWN
    {TWKEY_LEFT,         0x50, kBothWays},  // LEFT
    {TWKEY_RIGHT,        0x4F, kBothWays},  // RIGHT
    {TWKEY_NUMLOCK,      0x53, kBothWays},  // NUMLOCKCLEAR
    {TWKEY_TILDA,        0x35, kBothWays},  // GRAVE: left of 1 (Hankaku/Zenkaku on JIS)
    {TWKEY_MINUS,        0x2D, kBothWays},  // MINUS
    {TWKEY_PLUS,         0x2E, kBothWays},  // EQUALS: the = + key
    {TWKEY_LBRACKET,     0x2F, kBothWays},  // LEFTBRACKET: right of P (@ on JIS)
    {TWKEY_RBRACKET,     0x30, kBothWays},  // RIGHTBRACKET
    {TWKEY_BACKSLASH,    0x31, kBothWays},  // BACKSLASH: above Enter (the ISO # key too)
    {TWKEY_BACKSLASH,    0x89, kCodeToKey}, // INTERNATIONAL3: Yen, as Windows reports it on JIS
    {TWKEY_SEMICOLON,    0x33, kBothWays},  // SEMICOLON
    {TWKEY_SINGLEQUOTE,  0x34, kBothWays},  // APOSTROPHE
    {TWKEY_COMMA,        0x36, kBothWays},  // COMMA
    {TWKEY_DOT,          0x37, kBothWays},  // PERIOD
    {TWKEY_SLASH,        0x38, kBothWays},  // SLASH
    {TWKEY_TEN0,         0x62, kBothWays},  // KP_0
    {TWKEY_TEN1,         0x59, kBothWays},  // KP_1
    {TWKEY_TEN2,         0x5A, kBothWays},  // KP_2
    {TWKEY_TEN3,         0x5B, kBothWays},  // KP_3
    {TWKEY_TEN4,         0x5C, kBothWays},  // KP_4
    {TWKEY_TEN5,         0x5D, kBothWays},  // KP_5
    {TWKEY_TEN6,         0x5E, kBothWays},  // KP_6
    {TWKEY_TEN7,         0x5F, kBothWays},  // KP_7
    {TWKEY_TEN8,         0x60, kBothWays},  // KP_8
    {TWKEY_TEN9,         0x61, kBothWays},  // KP_9
    {TWKEY_TENDOT,       0x63, kBothWays},  // KP_PERIOD
    {TWKEY_TENDOT,       0x85, kCodeToKey}, // KP_COMMA: as the keypad's ., as X has it
    {TWKEY_TENSLASH,     0x54, kBothWays},  // KP_DIVIDE
    {TWKEY_TENSTAR,      0x55, kBothWays},  // KP_MULTIPLY
    {TWKEY_TENMINUS,     0x56, kBothWays},  // KP_MINUS
    {TWKEY_TENPLUS,      0x57, kBothWays},  // KP_PLUS
    {TWKEY_HENKAN,       0x8A, kBothWays},  // INTERNATIONAL4
    {TWKEY_MUHENKAN,     0x8B, kBothWays},  // INTERNATIONAL5
    {TWKEY_KANA,         0x88, kBothWays},  // INTERNATIONAL2: Katakana/Hiragana
    {TWKEY_KANA,         0x90, kCodeToKey}, // LANG1: Kana on Apple JIS keyboards
    {TWKEY_KANA,         0x92, kCodeToKey}, // LANG3: Katakana
    {TWKEY_KANA,         0x93, kCodeToKey}, // LANG4: Hiragana
    {TWKEY_LEFT_CTRL,    0xE0, kBothWays},  // LCTRL
    {TWKEY_RIGHT_CTRL,   0xE4, kBothWays},  // RCTRL
    {TWKEY_LEFT_SHIFT,   0xE1, kBothWays},  // LSHIFT
    {TWKEY_RIGHT_SHIFT,  0xE5, kBothWays},  // RSHIFT
    {TWKEY_LEFT_ALT,     0xE2, kBothWays},  // LALT
    {TWKEY_RIGHT_ALT,    0xE6, kBothWays},  // RALT (AltGr)
    {TWKEY_JIS_RBRACKET, 0x32, kBothWays},  // NONUSHASH: ] on JIS (see TwUnfoldedScancode)
    {TWKEY_RO,           0x87, kBothWays},  // INTERNATIONAL1: ろ on JIS
};
// clang-format on

}  // namespace

const std::span<const TwKeyMapRow> kTwKeyMapRows(kRows);
