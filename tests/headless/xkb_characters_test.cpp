// xkbcommon for real, on the keymaps installed (xkb-data): the characters of a few layouts with
// their Shift, AltGr and Caps Lock, and where the layout's name comes from.
#include "headless/xkb_characters.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/test_environment.h"

namespace {

// Presses keys on a keyboard state built from an installed layout and compares the characters that
// come back. The table tests pass a layout name and a list of strokes to one helper, which keeps a
// single state for the whole list, so a lock key pressed in one row still acts on the rows after
// it. The other tests look up letters by key, try a layout that cannot be loaded, and parse layout
// names from text and from a scratch file.
struct Stroke {
    std::vector<int> held;  // kernel codes held around the key, in order
    int key;
    char32_t character;
};

// Held keys go down in the listed order and come up in reverse, so they nest around the key and no
// row leaves one held for the next. A character of 0 means that the press types nothing.
void ExpectCharacters(const KeyboardLayoutName& name, const std::vector<Stroke>& strokes) {
    const XkbLayout layout(name);
    // A fatal failure leaves only this helper; the calling test goes on with its next layout.
    ASSERT_TRUE(layout.Valid()) << name.layout;
    XkbKeyboardState state(layout);
    for (const Stroke& stroke : strokes) {
        for (const int held : stroke.held) {
            state.KeyDown(held);
        }
        EXPECT_EQ(static_cast<uint32_t>(state.KeyDown(stroke.key)),
                  static_cast<uint32_t>(stroke.character))
            << name.layout << " key " << stroke.key;
        state.KeyUp(stroke.key);
        for (auto held = stroke.held.rbegin(); held != stroke.held.rend(); ++held) {
            state.KeyUp(*held);
        }
    }
}

TEST(XkbCharacters, LayoutsGiveTheirOwnCharactersForTheSamePositions) {
    ExpectCharacters({"us", ""}, {{{}, KEY_A, U'a'},
                                  {{KEY_LEFTSHIFT}, KEY_A, U'A'},
                                  {{KEY_RIGHTSHIFT}, KEY_2, U'@'},
                                  {{}, KEY_APOSTROPHE, U'\''},
                                  {{}, KEY_ENTER, U'\r'}});
    ExpectCharacters({"jp", ""}, {{{KEY_LEFTSHIFT}, KEY_2, U'"'},
                                  {{}, KEY_LEFTBRACE, U'@'},
                                  {{}, KEY_APOSTROPHE, U':'},
                                  {{KEY_LEFTSHIFT}, KEY_SEMICOLON, U'+'},
                                  {{}, KEY_EQUAL, U'^'},
                                  {{}, KEY_YEN, U'\\'}});
    // AltGr, and a variant.
    ExpectCharacters({"de", ""}, {{{}, KEY_Y, U'z'}, {{KEY_RIGHTALT}, KEY_Q, U'@'}});
    ExpectCharacters({"us", "dvorak"}, {{{}, KEY_S, U'o'}});
}

TEST(XkbCharacters, TheKeypadTypesDigitsUntilNumLockIsPressed) {
    // Num Lock starts on, since the first row gets its digit without a press. The order of the
    // rows matters: after one press KP1 types nothing while plus still works, and the second press
    // brings the digits back.
    ExpectCharacters({"us", ""}, {{{}, KEY_KP1, U'1'},
                                  {{}, KEY_KPDOT, U'.'},
                                  {{}, KEY_NUMLOCK, 0},
                                  {{}, KEY_KP1, 0},
                                  {{}, KEY_KPPLUS, U'+'},
                                  {{}, KEY_NUMLOCK, 0},
                                  {{}, KEY_KP9, U'9'}});
}

TEST(XkbCharacters, CapsLockLocksUntilPressedAgain) {
    ExpectCharacters({"us", ""}, {{{}, KEY_CAPSLOCK, 0},
                                  {{}, KEY_B, U'B'},
                                  {{KEY_LEFTSHIFT}, KEY_B, U'b'},
                                  {{}, KEY_1, U'1'},
                                  {{}, KEY_CAPSLOCK, 0},
                                  {{}, KEY_B, U'b'}});
}

TEST(XkbCharacters, ALayoutThatDoesNotExistIsNotValidAndTypesNothing) {
    const XkbLayout layout({"no-such-layout", ""});
    EXPECT_FALSE(layout.Valid());
    XkbKeyboardState state(layout);
    EXPECT_EQ(state.KeyDown(KEY_A), 0u);
    EXPECT_EQ(state.LayoutLetter(KEY_A), 0);
}

TEST(XkbCharacters, LayoutLetterFollowsTheLayoutNotThePosition) {
    const XkbLayout layout({"fr", ""});
    ASSERT_TRUE(layout.Valid());
    XkbKeyboardState state(layout);
    EXPECT_EQ(state.LayoutLetter(KEY_Q), 'a');
    // Unshifted, this key types '&' on the French layout, which is no letter, hence 0.
    EXPECT_EQ(state.LayoutLetter(KEY_1), 0);
}

TEST(XkbCharacters, LayoutNamesFromTheCommandLineAndTheSystemFile) {
    KeyboardLayoutName name;
    EXPECT_TRUE(ParseLayoutName("de:nodeadkeys", name));
    EXPECT_EQ(name, (KeyboardLayoutName{"de", "nodeadkeys"}));
    // The same object is filled again, so the variant left by the parse above has to be cleared.
    EXPECT_TRUE(ParseLayoutName("jp", name));
    EXPECT_EQ(name, (KeyboardLayoutName{"jp", ""}));
    EXPECT_FALSE(ParseLayoutName(":dvorak", name));

    const std::string path = TestScratchDir() + "/keyboard";
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // it is read.
    std::ofstream(path) << "# KEYBOARD CONFIGURATION FILE\nXKBMODEL=\"pc105\"\nXKBLAYOUT=\"jp\"\n"
                           "XKBVARIANT=\"OADG109A\"\nXKBOPTIONS=\"\"\n\nBACKSPACE=\"guess\"\n";
    KeyboardLayoutName system{"us", ""};
    EXPECT_TRUE(ReadDefaultKeyboardFile(path, system));
    EXPECT_EQ(system, (KeyboardLayoutName{"jp", "OADG109A"}));

    std::ofstream(path) << "XKBMODEL=pc105\nXKBLAYOUT=\nXKBVARIANT=\n";
    KeyboardLayoutName unchanged{"us", ""};
    // An empty layout counts as none, and like a missing file it leaves the caller's name as it
    // was.
    EXPECT_FALSE(ReadDefaultKeyboardFile(path, unchanged));
    EXPECT_FALSE(ReadDefaultKeyboardFile(TestScratchDir() + "/missing", unchanged));
    EXPECT_EQ(unchanged, (KeyboardLayoutName{"us", ""}));
}

}  // namespace
