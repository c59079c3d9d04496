// The key map between key codes (USB HID usages, as SDL scancodes number them) and TwKey.
#include <gtest/gtest.h>

#include "tw_keymap.h"
#include "window/tw.h"
#include "window/tw_headless.h"

namespace {

TEST(KeyMapTest, KeysByPositionBothWays) {
    struct Case {
        int scancode;
        int key;
        const char* place;
    };
    const Case cases[] = {
        {0x04, TWKEY_A, "A"},
        {0x1D, TWKEY_Z, "Z"},
        {0x1E, TWKEY_1, "1"},
        {0x27, TWKEY_0, "0, after 9"},
        {0x2C, TWKEY_SPACE, "space"},
        {0x29, TWKEY_ESC, "Esc"},
        {0x3A, TWKEY_F1, "F1"},
        {0x45, TWKEY_F12, "F12"},
        {0x28, TWKEY_ENTER, "Return"},
        {0x2A, TWKEY_BS, "Backspace"},
        {0x35, TWKEY_TILDA, "left of 1"},
        {0x2D, TWKEY_MINUS, "right of 0"},
        {0x2E, TWKEY_PLUS, "the = + key"},
        {0x2F, TWKEY_LBRACKET, "right of P"},
        {0x30, TWKEY_RBRACKET, "right of that"},
        {0x31, TWKEY_BACKSLASH, "above Enter"},
        {0x33, TWKEY_SEMICOLON, "right of L"},
        {0x34, TWKEY_SINGLEQUOTE, "right of that"},
        {0x38, TWKEY_SLASH, "left of right shift"},
        {0x4F, TWKEY_RIGHT, "cursor right"},
        {0x53, TWKEY_NUMLOCK, "Num Lock"},
        {0x54, TWKEY_TENSLASH, "keypad /"},
        {0x59, TWKEY_TEN1, "keypad 1"},
        {0x62, TWKEY_TEN0, "keypad 0"},
        {0x63, TWKEY_TENDOT, "keypad ."},
        {0x8A, TWKEY_HENKAN, "Henkan"},
        {0x8B, TWKEY_MUHENKAN, "Muhenkan"},
        {0x88, TWKEY_KANA, "Katakana/Hiragana"},
        {0xE0, TWKEY_LEFT_CTRL, "left Ctrl"},
        {0xE5, TWKEY_RIGHT_SHIFT, "right Shift"},
        {0xE6, TWKEY_RIGHT_ALT, "right Alt"},
        {0x32, TWKEY_JIS_RBRACKET, "JIS ], right of :"},
        {0x87, TWKEY_RO, "JIS ro, left of right Shift"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        EXPECT_EQ(TwKeyMapFromScancode(c.scancode), c.key);
        EXPECT_EQ(TwKeyMapToScancode(c.key), c.scancode);
    }
}

TEST(KeyMapTest, FurtherCodesReportAKeyButAreNotItsCode) {
    struct Case {
        int scancode;
        int key;
    };
    const Case cases[] = {
        {0x58, TWKEY_ENTER},      // keypad Enter
        {0x85, TWKEY_TENDOT},     // keypad comma
        {0x89, TWKEY_BACKSLASH},  // JIS Yen
        {0x92, TWKEY_KANA},       // Katakana
        {0x93, TWKEY_KANA},       // Hiragana
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TwKeyMapFromScancode(c.scancode), c.key) << c.scancode;
        EXPECT_NE(TwKeyMapToScancode(c.key), c.scancode) << c.scancode;
    }
    // The common modifiers are looked up by the left key.
    EXPECT_EQ(TwKeyMapToScancode(TWKEY_SHIFT), 0xE1);
    EXPECT_EQ(TwKeyMapToScancode(TWKEY_CTRL), 0xE0);
    EXPECT_EQ(TwKeyMapToScancode(TWKEY_ALT), 0xE2);
}

// The systems give the JIS ] key the US backslash's code; the character its layout types there
// tells it apart, and nothing else moves.
TEST(KeyMapTest, TheJisBracketKeyIsToldFromTheBackslashByItsLayout) {
    struct Case {
        int scancode;
        char32_t unshifted;
        int place;
        const char* layout;
    };
    const Case cases[] = {
        {0x31, U']', 0x32, "jp: the ] key right of :"},
        {0x31, U'\\', 0x31, "us: the backslash above Enter"},
        {0x31, U'#', 0x31, "gb: the ISO # key"},
        {0x31, 0, 0x31, "no character"},
        {0x30, U']', 0x30, "us: the ] key right of ["},
        {0x89, U'\\', 0x89, "jp: the Yen key"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TwUnfoldedScancode(c.scancode, c.unshifted), c.place) << c.layout;
    }
}

TEST(KeyMapTest, UnmappedAndOutOfRange) {
    for (const int scancode : {0, 0x46 /* Print Screen */, 0x64 /* ISO left of Z */,
                               0x65 /* context menu */, 0xE3 /* Windows */, 256, -1, 100000}) {
        EXPECT_EQ(TwKeyMapFromScancode(scancode), TWKEY_NULL) << scancode;
    }
    for (const int key :
         {int{TWKEY_NULL}, int{TWKEY_PRINTSCRN}, int{TWKEY_TENENTER}, int{TWKEY_WHEELUP},
          int{TWKEY_WHEELDOWN}, int{TWKEY_CONTEXT}, int{TWKEY_NUM_KEYS}, -1}) {
        EXPECT_EQ(TwKeyMapToScancode(key), 0) << key;
    }
}

// Every key with a code of its own comes back from that code, so no two keys share one.
TEST(KeyMapTest, EveryKeysCodeLeadsBackToIt) {
    int keysWithCode = 0;
    for (int key = 0; key < TWKEY_NUM_KEYS; ++key) {
        const int scancode = TwKeyMapToScancode(key);
        if (scancode == 0 || key == TWKEY_SHIFT || key == TWKEY_CTRL || key == TWKEY_ALT) {
            continue;
        }
        ++keysWithCode;
        EXPECT_EQ(TwKeyMapFromScancode(scancode), key) << key;
    }
    // 111 keys less NULL, PRINTSCRN, TENENTER, WHEELUP, WHEELDOWN, CONTEXT, SHIFT, CTRL, ALT.
    EXPECT_EQ(keysWithCode, TWKEY_NUM_KEYS - 9);
}

// The queue carries what the map says: the key right of P by its code is LBRACKET.
TEST(KeyMapTest, CodesReachTheQueueAsTheirKey) {
    TwHeadlessResetAll();
    TwHeadlessScancodeDown(0x2F);
    TwHeadlessScancodeDown(0x58);
    TwHeadlessScancodeDown(0x8A);
    EXPECT_EQ(TwReadKey(), TWKEY_LBRACKET);
    EXPECT_EQ(TwReadKey(), TWKEY_ENTER);
    EXPECT_EQ(TwReadKey(), TWKEY_HENKAN);
    EXPECT_EQ(TwIsKeyDown(TWKEY_LBRACKET), 1);
    TwHeadlessResetAll();
}

}  // namespace
