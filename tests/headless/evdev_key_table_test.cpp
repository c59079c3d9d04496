// The kernel's key codes against the window's keys: each code the kernel gives for a USB usage
// (the kernel's own table for USB keyboards, transcribed here row by row) is the key the
// window takes that usage for, so that DIRECT mode presses the same FM77AV key either way.
#include "evdev_key_table.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include "keycodes/tw_keys.h"
#include "tw_keymap.h"

namespace {

struct KernelKey {
    int usage;  // USB HID keyboard usage: the window's key code
    int evdevCode;
    const char* place;
};

// clang-format off
const KernelKey kKernelKeys[] = {
    {0x04, KEY_A,              "A"},
    {0x05, KEY_B,              "B"},
    {0x06, KEY_C,              "C"},
    {0x07, KEY_D,              "D"},
    {0x08, KEY_E,              "E"},
    {0x09, KEY_F,              "F"},
    {0x0A, KEY_G,              "G"},
    {0x0B, KEY_H,              "H"},
    {0x0C, KEY_I,              "I"},
    {0x0D, KEY_J,              "J"},
    {0x0E, KEY_K,              "K"},
    {0x0F, KEY_L,              "L"},
    {0x10, KEY_M,              "M"},
    {0x11, KEY_N,              "N"},
    {0x12, KEY_O,              "O"},
    {0x13, KEY_P,              "P"},
    {0x14, KEY_Q,              "Q"},
    {0x15, KEY_R,              "R"},
    {0x16, KEY_S,              "S"},
    {0x17, KEY_T,              "T"},
    {0x18, KEY_U,              "U"},
    {0x19, KEY_V,              "V"},
    {0x1A, KEY_W,              "W"},
    {0x1B, KEY_X,              "X"},
    {0x1C, KEY_Y,              "Y"},
    {0x1D, KEY_Z,              "Z"},
    {0x1E, KEY_1,              "1"},
    {0x1F, KEY_2,              "2"},
    {0x20, KEY_3,              "3"},
    {0x21, KEY_4,              "4"},
    {0x22, KEY_5,              "5"},
    {0x23, KEY_6,              "6"},
    {0x24, KEY_7,              "7"},
    {0x25, KEY_8,              "8"},
    {0x26, KEY_9,              "9"},
    {0x27, KEY_0,              "0"},
    {0x28, KEY_ENTER,          "Enter"},
    {0x29, KEY_ESC,            "Esc"},
    {0x2A, KEY_BACKSPACE,      "Backspace"},
    {0x2B, KEY_TAB,            "Tab"},
    {0x2C, KEY_SPACE,          "space"},
    {0x2D, KEY_MINUS,          "- right of 0"},
    {0x2E, KEY_EQUAL,          "= right of that"},
    {0x2F, KEY_LEFTBRACE,      "[ right of P (@ on JIS)"},
    {0x30, KEY_RIGHTBRACE,     "] right of that ([ on JIS)"},
    {0x31, KEY_BACKSLASH,      "backslash above Enter"},
    {0x33, KEY_SEMICOLON,      "; right of L"},
    {0x34, KEY_APOSTROPHE,     "' right of that (: on JIS)"},
    {0x35, KEY_GRAVE,          "left of 1"},
    {0x36, KEY_COMMA,          ","},
    {0x37, KEY_DOT,            "."},
    {0x38, KEY_SLASH,          "/"},
    {0x39, KEY_CAPSLOCK,       "Caps Lock"},
    {0x3A, KEY_F1,             "F1"},
    {0x3B, KEY_F2,             "F2"},
    {0x3C, KEY_F3,             "F3"},
    {0x3D, KEY_F4,             "F4"},
    {0x3E, KEY_F5,             "F5"},
    {0x3F, KEY_F6,             "F6"},
    {0x40, KEY_F7,             "F7"},
    {0x41, KEY_F8,             "F8"},
    {0x42, KEY_F9,             "F9"},
    {0x43, KEY_F10,            "F10"},
    {0x44, KEY_F11,            "F11"},
    {0x45, KEY_F12,            "F12"},
    {0x46, KEY_SYSRQ,          "Print Screen"},
    {0x47, KEY_SCROLLLOCK,     "Scroll Lock"},
    {0x48, KEY_PAUSE,          "Pause"},
    {0x49, KEY_INSERT,         "Insert"},
    {0x4A, KEY_HOME,           "Home"},
    {0x4B, KEY_PAGEUP,         "Page Up"},
    {0x4C, KEY_DELETE,         "Delete"},
    {0x4D, KEY_END,            "End"},
    {0x4E, KEY_PAGEDOWN,       "Page Down"},
    {0x4F, KEY_RIGHT,          "cursor right"},
    {0x50, KEY_LEFT,           "cursor left"},
    {0x51, KEY_DOWN,           "cursor down"},
    {0x52, KEY_UP,             "cursor up"},
    {0x53, KEY_NUMLOCK,        "Num Lock"},
    {0x54, KEY_KPSLASH,        "keypad /"},
    {0x55, KEY_KPASTERISK,     "keypad *"},
    {0x56, KEY_KPMINUS,        "keypad -"},
    {0x57, KEY_KPPLUS,         "keypad +"},
    {0x58, KEY_KPENTER,        "keypad Enter"},
    {0x59, KEY_KP1,            "keypad 1"},
    {0x5A, KEY_KP2,            "keypad 2"},
    {0x5B, KEY_KP3,            "keypad 3"},
    {0x5C, KEY_KP4,            "keypad 4"},
    {0x5D, KEY_KP5,            "keypad 5"},
    {0x5E, KEY_KP6,            "keypad 6"},
    {0x5F, KEY_KP7,            "keypad 7"},
    {0x60, KEY_KP8,            "keypad 8"},
    {0x61, KEY_KP9,            "keypad 9"},
    {0x62, KEY_KP0,            "keypad 0"},
    {0x63, KEY_KPDOT,          "keypad ."},
    {0x64, KEY_102ND,          "ISO key left of Z"},
    {0x65, KEY_COMPOSE,        "Menu"},
    {0x85, KEY_KPCOMMA,        "keypad ,"},
    {0x87, KEY_RO,             "JIS ro, left of right Shift"},
    {0x88, KEY_KATAKANAHIRAGANA, "JIS Katakana/Hiragana"},
    {0x89, KEY_YEN,            "JIS Yen"},
    {0x8A, KEY_HENKAN,         "JIS Henkan"},
    {0x8B, KEY_MUHENKAN,       "JIS Muhenkan"},
    {0x90, KEY_HANGEUL,        "LANG1: Kana on Apple JIS"},
    {0x92, KEY_KATAKANA,       "LANG3: Katakana"},
    {0x93, KEY_HIRAGANA,       "LANG4: Hiragana"},
    {0xE0, KEY_LEFTCTRL,       "left Ctrl"},
    {0xE1, KEY_LEFTSHIFT,      "left Shift"},
    {0xE2, KEY_LEFTALT,        "left Alt"},
    {0xE3, KEY_LEFTMETA,       "left Windows"},
    {0xE4, KEY_RIGHTCTRL,      "right Ctrl"},
    {0xE5, KEY_RIGHTSHIFT,     "right Shift"},
    {0xE6, KEY_RIGHTALT,       "right Alt (AltGr)"},
    {0xE7, KEY_RIGHTMETA,      "right Windows"},
};
// clang-format on

TEST(KernelKeysAgainstTheWindow, EachCodeIsTheKeyTheWindowTakesItsUsageFor) {
    for (const KernelKey& k : kKernelKeys) {
        EXPECT_EQ(TwKeyOfEvdevCode(k.evdevCode), TwKeyMapFromScancode(k.usage)) << k.place;
    }
}

// Every code the table names is a key of a USB keyboard, at the place the window has it.
TEST(KernelKeysAgainstTheWindow, TheTableNamesNoCodeOfItsOwn) {
    for (const EvdevKeyRow& row : kEvdevKeyRows) {
        bool known = false;
        for (const KernelKey& k : kKernelKeys) {
            known = known || k.evdevCode == row.evdevCode;
        }
        EXPECT_TRUE(known) << "kernel code " << row.evdevCode;
    }
}

}  // namespace
