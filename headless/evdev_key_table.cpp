// The kernel's key codes by position, as the window's key map has them (window/tw_key_table.cpp
// names the same keys by their USB usages). Left out, as the window leaves them out: Print
// Screen (SYSRQ), the Windows keys, the Menu key and the ISO key left of Z (102ND). The Scroll
// Lock key is listed: it is the command key, and reaches no FM77AV key. The kernel gives the
// JIS ] key the backslash's code: HeadlessKeys tells it by the layout.
#include "evdev_key_table.h"

#include <linux/input-event-codes.h>

#include "keycodes/tw_keys.h"

namespace {

// clang-format off
const EvdevKeyRow kRows[] = {
    {KEY_ESC,              TWKEY_ESC},
    {KEY_1,                TWKEY_1},
    {KEY_2,                TWKEY_2},
    {KEY_3,                TWKEY_3},
    {KEY_4,                TWKEY_4},
    {KEY_5,                TWKEY_5},
    {KEY_6,                TWKEY_6},
    {KEY_7,                TWKEY_7},
    {KEY_8,                TWKEY_8},
    {KEY_9,                TWKEY_9},
    {KEY_0,                TWKEY_0},
    {KEY_MINUS,            TWKEY_MINUS},
    {KEY_EQUAL,            TWKEY_PLUS},         // the = + key
    {KEY_BACKSPACE,        TWKEY_BS},
    {KEY_TAB,              TWKEY_TAB},
    {KEY_Q,                TWKEY_Q},
    {KEY_W,                TWKEY_W},
    {KEY_E,                TWKEY_E},
    {KEY_R,                TWKEY_R},
    {KEY_T,                TWKEY_T},
    {KEY_Y,                TWKEY_Y},
    {KEY_U,                TWKEY_U},
    {KEY_I,                TWKEY_I},
    {KEY_O,                TWKEY_O},
    {KEY_P,                TWKEY_P},
    {KEY_LEFTBRACE,        TWKEY_LBRACKET},     // right of P (@ on JIS)
    {KEY_RIGHTBRACE,       TWKEY_RBRACKET},
    {KEY_ENTER,            TWKEY_ENTER},
    {KEY_LEFTCTRL,         TWKEY_LEFT_CTRL},
    {KEY_A,                TWKEY_A},
    {KEY_S,                TWKEY_S},
    {KEY_D,                TWKEY_D},
    {KEY_F,                TWKEY_F},
    {KEY_G,                TWKEY_G},
    {KEY_H,                TWKEY_H},
    {KEY_J,                TWKEY_J},
    {KEY_K,                TWKEY_K},
    {KEY_L,                TWKEY_L},
    {KEY_SEMICOLON,        TWKEY_SEMICOLON},
    {KEY_APOSTROPHE,       TWKEY_SINGLEQUOTE},
    {KEY_GRAVE,            TWKEY_TILDA},        // left of 1 (Hankaku/Zenkaku on JIS)
    {KEY_LEFTSHIFT,        TWKEY_LEFT_SHIFT},
    {KEY_BACKSLASH,        TWKEY_BACKSLASH},    // the ISO key at the same place too
    {KEY_Z,                TWKEY_Z},
    {KEY_X,                TWKEY_X},
    {KEY_C,                TWKEY_C},
    {KEY_V,                TWKEY_V},
    {KEY_B,                TWKEY_B},
    {KEY_N,                TWKEY_N},
    {KEY_M,                TWKEY_M},
    {KEY_COMMA,            TWKEY_COMMA},
    {KEY_DOT,              TWKEY_DOT},
    {KEY_SLASH,            TWKEY_SLASH},
    {KEY_RIGHTSHIFT,       TWKEY_RIGHT_SHIFT},
    {KEY_KPASTERISK,       TWKEY_TENSTAR},
    {KEY_LEFTALT,          TWKEY_LEFT_ALT},
    {KEY_SPACE,            TWKEY_SPACE},
    {KEY_CAPSLOCK,         TWKEY_CAPSLOCK},
    {KEY_F1,               TWKEY_F1},
    {KEY_F2,               TWKEY_F2},
    {KEY_F3,               TWKEY_F3},
    {KEY_F4,               TWKEY_F4},
    {KEY_F5,               TWKEY_F5},
    {KEY_F6,               TWKEY_F6},
    {KEY_F7,               TWKEY_F7},
    {KEY_F8,               TWKEY_F8},
    {KEY_F9,               TWKEY_F9},
    {KEY_F10,              TWKEY_F10},
    {KEY_NUMLOCK,          TWKEY_NUMLOCK},
    {KEY_SCROLLLOCK,       TWKEY_SCROLLLOCK},
    {KEY_KP7,              TWKEY_TEN7},
    {KEY_KP8,              TWKEY_TEN8},
    {KEY_KP9,              TWKEY_TEN9},
    {KEY_KPMINUS,          TWKEY_TENMINUS},
    {KEY_KP4,              TWKEY_TEN4},
    {KEY_KP5,              TWKEY_TEN5},
    {KEY_KP6,              TWKEY_TEN6},
    {KEY_KPPLUS,           TWKEY_TENPLUS},
    {KEY_KP1,              TWKEY_TEN1},
    {KEY_KP2,              TWKEY_TEN2},
    {KEY_KP3,              TWKEY_TEN3},
    {KEY_KP0,              TWKEY_TEN0},
    {KEY_KPDOT,            TWKEY_TENDOT},
    {KEY_F11,              TWKEY_F11},
    {KEY_F12,              TWKEY_F12},
    {KEY_RO,               TWKEY_RO},           // ろ on JIS
    {KEY_KATAKANA,         TWKEY_KANA},
    {KEY_HIRAGANA,         TWKEY_KANA},
    {KEY_HENKAN,           TWKEY_HENKAN},
    {KEY_KATAKANAHIRAGANA, TWKEY_KANA},
    {KEY_MUHENKAN,         TWKEY_MUHENKAN},
    {KEY_KPENTER,          TWKEY_ENTER},        // the keypad Enter acts as Enter
    {KEY_RIGHTCTRL,        TWKEY_RIGHT_CTRL},
    {KEY_KPSLASH,          TWKEY_TENSLASH},
    {KEY_RIGHTALT,         TWKEY_RIGHT_ALT},    // AltGr
    {KEY_HOME,             TWKEY_HOME},
    {KEY_UP,               TWKEY_UP},
    {KEY_PAGEUP,           TWKEY_PAGEUP},
    {KEY_LEFT,             TWKEY_LEFT},
    {KEY_RIGHT,            TWKEY_RIGHT},
    {KEY_END,              TWKEY_END},
    {KEY_DOWN,             TWKEY_DOWN},
    {KEY_PAGEDOWN,         TWKEY_PAGEDOWN},
    {KEY_INSERT,           TWKEY_INS},
    {KEY_DELETE,           TWKEY_DEL},
    {KEY_PAUSE,            TWKEY_PAUSEBREAK},
    {KEY_KPCOMMA,          TWKEY_TENDOT},       // as the window has it
    {KEY_HANGEUL,          TWKEY_KANA},         // LANG1: Kana on Apple JIS keyboards
    {KEY_YEN,              TWKEY_BACKSLASH},    // the JIS Yen key
};
// clang-format on

}  // namespace

const std::span<const EvdevKeyRow> kEvdevKeyRows(kRows);

int TwKeyOfEvdevCode(int evdevCode) {
    for (const EvdevKeyRow& row : kEvdevKeyRows) {
        if (row.evdevCode == evdevCode) {
            return row.twKey;
        }
    }
    return TWKEY_NULL;
}
