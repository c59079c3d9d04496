// Key codes and mouse event kinds of the window framework. A TwKey names a key by its position,
// as the US key at that place, whatever the layout. The keyboard emulation reads PC keys by
// these codes too, so they live apart from the window.
#pragma once

// clang-format off
enum TwKey {
    TWKEY_NULL = 0,
    TWKEY_SPACE = 1,
    TWKEY_0 = 2, TWKEY_1, TWKEY_2, TWKEY_3, TWKEY_4, TWKEY_5, TWKEY_6, TWKEY_7, TWKEY_8, TWKEY_9,
    TWKEY_A = 12, TWKEY_B, TWKEY_C, TWKEY_D, TWKEY_E, TWKEY_F, TWKEY_G, TWKEY_H, TWKEY_I,
    TWKEY_J, TWKEY_K, TWKEY_L, TWKEY_M, TWKEY_N, TWKEY_O, TWKEY_P, TWKEY_Q, TWKEY_R, TWKEY_S,
    TWKEY_T, TWKEY_U, TWKEY_V, TWKEY_W, TWKEY_X, TWKEY_Y, TWKEY_Z,
    TWKEY_ESC = 38,
    TWKEY_F1 = 39, TWKEY_F2, TWKEY_F3, TWKEY_F4, TWKEY_F5, TWKEY_F6, TWKEY_F7, TWKEY_F8,
    TWKEY_F9, TWKEY_F10, TWKEY_F11, TWKEY_F12,
    TWKEY_PRINTSCRN = 51,
    TWKEY_CAPSLOCK = 52,
    TWKEY_SCROLLLOCK = 53,
    TWKEY_PAUSEBREAK = 54,
    TWKEY_BS = 55,
    TWKEY_TAB = 56,
    TWKEY_ENTER = 57,
    TWKEY_SHIFT = 58,
    TWKEY_CTRL = 59,
    TWKEY_ALT = 60,
    TWKEY_INS = 61,
    TWKEY_DEL = 62,
    TWKEY_HOME = 63,
    TWKEY_END = 64,
    TWKEY_PAGEUP = 65,
    TWKEY_PAGEDOWN = 66,
    TWKEY_UP = 67,
    TWKEY_DOWN = 68,
    TWKEY_LEFT = 69,
    TWKEY_RIGHT = 70,
    TWKEY_NUMLOCK = 71,
    TWKEY_TILDA = 72,
    TWKEY_MINUS = 73,
    TWKEY_PLUS = 74,
    TWKEY_LBRACKET = 75,
    TWKEY_RBRACKET = 76,
    TWKEY_BACKSLASH = 77,
    TWKEY_SEMICOLON = 78,
    TWKEY_SINGLEQUOTE = 79,
    TWKEY_COMMA = 80,
    TWKEY_DOT = 81,
    TWKEY_SLASH = 82,
    TWKEY_TEN0 = 83, TWKEY_TEN1, TWKEY_TEN2, TWKEY_TEN3, TWKEY_TEN4, TWKEY_TEN5, TWKEY_TEN6,
    TWKEY_TEN7, TWKEY_TEN8, TWKEY_TEN9,
    TWKEY_TENDOT = 93,
    TWKEY_TENSLASH = 94,
    TWKEY_TENSTAR = 95,
    TWKEY_TENMINUS = 96,
    TWKEY_TENPLUS = 97,
    TWKEY_TENENTER = 98,
    TWKEY_WHEELUP = 99,
    TWKEY_WHEELDOWN = 100,
    TWKEY_CONTEXT = 101,
    TWKEY_HENKAN = 102,
    TWKEY_MUHENKAN = 103,
    TWKEY_KANA = 104,
    TWKEY_LEFT_CTRL = 105,
    TWKEY_RIGHT_CTRL = 106,
    TWKEY_LEFT_SHIFT = 107,
    TWKEY_RIGHT_SHIFT = 108,
    TWKEY_LEFT_ALT = 109,
    TWKEY_RIGHT_ALT = 110,
    // Keys no US keyboard has, named as on a JIS keyboard.
    TWKEY_JIS_RBRACKET = 111,  // ] on JIS (# on ISO): right of the ' key
    TWKEY_RO = 112,            // ろ on JIS: left of the right Shift
    TWKEY_NUM_KEYS = 113
};
// clang-format on

// TWKEY_SHIFT, TWKEY_CTRL or TWKEY_ALT for a sided modifier key; TWKEY_NULL for any other.
inline int TwCommonModifierOf(int twKey) {
    switch (twKey) {
        case TWKEY_LEFT_SHIFT:
        case TWKEY_RIGHT_SHIFT:
            return TWKEY_SHIFT;
        case TWKEY_LEFT_CTRL:
        case TWKEY_RIGHT_CTRL:
            return TWKEY_CTRL;
        case TWKEY_LEFT_ALT:
        case TWKEY_RIGHT_ALT:
            return TWKEY_ALT;
        default:
            return TWKEY_NULL;
    }
}

// The character Windows makes from a key press on its own: Backspace 8, Tab 9, Enter 13, Esc 27,
// and with `ctrl` (Ctrl held without AltGr) a layout's letter ('a' to 'z') 1 to 26; 0 for none.
// Every way a PC key comes in makes its control codes by this rule; none while the left Alt is
// held without AltGr, which the caller knows.
inline char32_t TwControlCodeOf(int twKey, int letter, bool ctrl) {
    switch (twKey) {
        case TWKEY_BS:
            return 8;
        case TWKEY_TAB:
            return 9;
        case TWKEY_ENTER:
            return 13;
        case TWKEY_ESC:
            return 27;
        default:
            return ctrl && letter >= 'a' && letter <= 'z' ? static_cast<char32_t>(letter - 'a' + 1)
                                                          : 0;
    }
}

// The character a key press gives where the keys held are known by their states (the kernel's
// keyboards, a browser's keys), as a window takes it from the same key: its control code, else
// its printable text; neither while the left Alt is held without AltGr (the right Alt), and no
// printable one while Ctrl is held without it. `letter` is the layout's letter at the key.
inline char32_t TwTypedCharacterOf(int twKey, int letter, char32_t character, bool leftAlt,
                                   bool rightAlt, bool ctrlHeld) {
    const bool altMenu = leftAlt && !rightAlt;
    const bool ctrl = ctrlHeld && !rightAlt;
    char32_t typed = !altMenu && twKey != TWKEY_NULL ? TwControlCodeOf(twKey, letter, ctrl) : 0;
    if (typed == 0 && character >= 0x20 && character != 0x7F && !ctrl && !altMenu) {
        typed = character;
    }
    return typed;
}

// The key of the US backslash's code (above Enter), by the character its layout types there
// without Shift: the systems give the JIS ] key (right of the : key) that code too.
inline int TwKeyAtTheBackslashCode(char32_t unshifted) {
    return unshifted == U']' ? TWKEY_JIS_RBRACKET : TWKEY_BACKSLASH;
}

enum TwMouseEvent {
    TWMOUSE_NONE = 0,
    TWMOUSE_LBUTTONDOWN = 1,
    TWMOUSE_LBUTTONUP = 2,
    TWMOUSE_MBUTTONDOWN = 3,
    TWMOUSE_MBUTTONUP = 4,
    TWMOUSE_RBUTTONDOWN = 5,
    TWMOUSE_RBUTTONUP = 6,
    TWMOUSE_MOVE = 7
};
