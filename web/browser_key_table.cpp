// KeyboardEvent.code by position, row for row as the kernel keyboards' table
// (headless/evdev_key_table.cpp) names the same keys, and left out as it leaves them out: Print
// Screen, the Windows keys (Meta), the Menu key (ContextMenu), the ISO key left of Z
// (IntlBackslash). A browser names a key by the US key at its place whatever the layout, so on a
// JIS keyboard the @ and [ keys right of P are BracketLeft and BracketRight, and the ] key left
// of Enter is Backslash (told from the backslash by the character it types).
#include "browser_key_table.h"

#include "keycodes/tw_keys.h"

namespace {

// clang-format off
const BrowserKeyRow kRows[] = {
    {"Escape",         TWKEY_ESC},
    {"Digit1",         TWKEY_1},
    {"Digit2",         TWKEY_2},
    {"Digit3",         TWKEY_3},
    {"Digit4",         TWKEY_4},
    {"Digit5",         TWKEY_5},
    {"Digit6",         TWKEY_6},
    {"Digit7",         TWKEY_7},
    {"Digit8",         TWKEY_8},
    {"Digit9",         TWKEY_9},
    {"Digit0",         TWKEY_0},
    {"Minus",          TWKEY_MINUS},
    {"Equal",          TWKEY_PLUS},         // the = + key (^ on JIS)
    {"Backspace",      TWKEY_BS},
    {"Tab",            TWKEY_TAB},
    {"KeyQ",           TWKEY_Q},
    {"KeyW",           TWKEY_W},
    {"KeyE",           TWKEY_E},
    {"KeyR",           TWKEY_R},
    {"KeyT",           TWKEY_T},
    {"KeyY",           TWKEY_Y},
    {"KeyU",           TWKEY_U},
    {"KeyI",           TWKEY_I},
    {"KeyO",           TWKEY_O},
    {"KeyP",           TWKEY_P},
    {"BracketLeft",    TWKEY_LBRACKET},     // right of P (@ on JIS)
    {"BracketRight",   TWKEY_RBRACKET},     // ([ on JIS)
    {"Enter",          TWKEY_ENTER},
    {"ControlLeft",    TWKEY_LEFT_CTRL},
    {"KeyA",           TWKEY_A},
    {"KeyS",           TWKEY_S},
    {"KeyD",           TWKEY_D},
    {"KeyF",           TWKEY_F},
    {"KeyG",           TWKEY_G},
    {"KeyH",           TWKEY_H},
    {"KeyJ",           TWKEY_J},
    {"KeyK",           TWKEY_K},
    {"KeyL",           TWKEY_L},
    {"Semicolon",      TWKEY_SEMICOLON},
    {"Quote",          TWKEY_SINGLEQUOTE},  // (: on JIS)
    {"Backquote",      TWKEY_TILDA},        // left of 1 (Hankaku/Zenkaku on JIS)
    {"ShiftLeft",      TWKEY_LEFT_SHIFT},
    {"Backslash",      TWKEY_BACKSLASH},    // the ISO key at the same place too (] on JIS)
    {"KeyZ",           TWKEY_Z},
    {"KeyX",           TWKEY_X},
    {"KeyC",           TWKEY_C},
    {"KeyV",           TWKEY_V},
    {"KeyB",           TWKEY_B},
    {"KeyN",           TWKEY_N},
    {"KeyM",           TWKEY_M},
    {"Comma",          TWKEY_COMMA},
    {"Period",         TWKEY_DOT},
    {"Slash",          TWKEY_SLASH},
    {"ShiftRight",     TWKEY_RIGHT_SHIFT},
    {"NumpadMultiply", TWKEY_TENSTAR},
    {"AltLeft",        TWKEY_LEFT_ALT},
    {"Space",          TWKEY_SPACE},
    {"CapsLock",       TWKEY_CAPSLOCK},
    {"F1",             TWKEY_F1},
    {"F2",             TWKEY_F2},
    {"F3",             TWKEY_F3},
    {"F4",             TWKEY_F4},
    {"F5",             TWKEY_F5},
    {"F6",             TWKEY_F6},
    {"F7",             TWKEY_F7},
    {"F8",             TWKEY_F8},
    {"F9",             TWKEY_F9},
    {"F10",            TWKEY_F10},
    {"NumLock",        TWKEY_NUMLOCK},
    {"ScrollLock",     TWKEY_SCROLLLOCK},
    {"Numpad7",        TWKEY_TEN7},
    {"Numpad8",        TWKEY_TEN8},
    {"Numpad9",        TWKEY_TEN9},
    {"NumpadSubtract", TWKEY_TENMINUS},
    {"Numpad4",        TWKEY_TEN4},
    {"Numpad5",        TWKEY_TEN5},
    {"Numpad6",        TWKEY_TEN6},
    {"NumpadAdd",      TWKEY_TENPLUS},
    {"Numpad1",        TWKEY_TEN1},
    {"Numpad2",        TWKEY_TEN2},
    {"Numpad3",        TWKEY_TEN3},
    {"Numpad0",        TWKEY_TEN0},
    {"NumpadDecimal",  TWKEY_TENDOT},
    {"F11",            TWKEY_F11},
    {"F12",            TWKEY_F12},
    {"Lang3",          TWKEY_KANA},         // Katakana
    {"Lang4",          TWKEY_KANA},         // Hiragana
    {"Convert",        TWKEY_HENKAN},
    {"KanaMode",       TWKEY_KANA},         // Katakana/Hiragana
    {"NonConvert",     TWKEY_MUHENKAN},
    {"NumpadEnter",    TWKEY_ENTER},        // the keypad Enter acts as Enter
    {"ControlRight",   TWKEY_RIGHT_CTRL},
    {"NumpadDivide",   TWKEY_TENSLASH},
    {"AltRight",       TWKEY_RIGHT_ALT},    // AltGr
    {"Home",           TWKEY_HOME},
    {"ArrowUp",        TWKEY_UP},
    {"PageUp",         TWKEY_PAGEUP},
    {"ArrowLeft",      TWKEY_LEFT},
    {"ArrowRight",     TWKEY_RIGHT},
    {"End",            TWKEY_END},
    {"ArrowDown",      TWKEY_DOWN},
    {"PageDown",       TWKEY_PAGEDOWN},
    {"Insert",         TWKEY_INS},
    {"Delete",         TWKEY_DEL},
    {"Pause",          TWKEY_PAUSEBREAK},
    {"Lang1",          TWKEY_KANA},         // Kana on Apple JIS keyboards
    {"IntlYen",        TWKEY_BACKSLASH},    // the JIS Yen key
    {"IntlRo",         TWKEY_RO},           // ろ on JIS
    {"NumpadComma",    TWKEY_TENDOT},       // as the window has it
};
// clang-format on

}  // namespace

const std::span<const BrowserKeyRow> kBrowserKeyRows(kRows);

int TwKeyOfBrowserCode(std::string_view code) {
    for (const BrowserKeyRow& row : kBrowserKeyRows) {
        if (code == row.code) {
            return row.twKey;
        }
    }
    return TWKEY_NULL;
}
