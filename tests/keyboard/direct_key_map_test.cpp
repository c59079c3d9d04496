/*
 * Checks which FM77AV key a host key code reaches: the map as built, the switches that rewrite the
 * arrows and Z, X and C in it, and the fixed special-key lookup, which needs no map. A test that
 * flips switches works on one map from top to bottom, so its steps build on each other and their
 * order counts. NULL_KEY is the answer for a key that reaches nothing.
 */
#include "keyboard/direct_key_map.h"

#include <gtest/gtest.h>

#include "keycodes/tw_keys.h"

namespace {

using namespace Fm77av;

// The codes -1 and TWKEY_NUM_KEYS lie just outside the range the counting loop walks; Get must
// answer NULL_KEY for them too.
TEST(DirectKeyMap, InitialEntries) {
    struct Case {
        int twKey;
        Fm77avKey expected;
    };
    // clang-format off
    const Case cases[] = {
        {TWKEY_SPACE, MID_SPACE},    {TWKEY_0, KEY_0},
        {TWKEY_9, KEY_9},            {TWKEY_ESC, BREAK},
        {TWKEY_F1, PF1},             {TWKEY_F10, PF10},
        {TWKEY_F11, LEFT_SPACE},     {TWKEY_F12, RIGHT_SPACE},
        {TWKEY_CAPSLOCK, CAPS},      {TWKEY_END, DUP},
        {TWKEY_UP, UP},              {TWKEY_RIGHT, RIGHT},
        {TWKEY_TILDA, ESC},          {TWKEY_PLUS, HAT},
        {TWKEY_LBRACKET, AT},        {TWKEY_RBRACKET, LEFT_SQUARE_BRACKET},
        {TWKEY_BACKSLASH, YEN},      {TWKEY_SINGLEQUOTE, COLON},
        {TWKEY_TEN0, NUM_0},         {TWKEY_TEN9, NUM_9},
        {TWKEY_TENENTER, NUM_RETURN}, {TWKEY_HENKAN, LEFT_SPACE},
        {TWKEY_MUHENKAN, RIGHT_SPACE}, {TWKEY_LEFT_CTRL, CTRL},
        {TWKEY_RIGHT_CTRL, GRAPH},   {TWKEY_LEFT_SHIFT, LEFT_SHIFT},
        {TWKEY_RIGHT_SHIFT, RIGHT_SHIFT}, {TWKEY_KANA, KANA},
        // The JIS keys at their places: ] right of :, ろ left of the right Shift.
        {TWKEY_JIS_RBRACKET, RIGHT_SQUARE_BRACKET}, {TWKEY_RO, DOUBLE_QUOTE},
        // The generic modifiers and the keys without an FM77AV counterpart reach nothing.
        {TWKEY_NULL, NULL_KEY},      {TWKEY_SHIFT, NULL_KEY},
        {TWKEY_CTRL, NULL_KEY},      {TWKEY_ALT, NULL_KEY},
        {TWKEY_PAGEUP, NULL_KEY},    {TWKEY_NUMLOCK, NULL_KEY},
        {TWKEY_WHEELUP, NULL_KEY},
        {TWKEY_RIGHT_ALT, NULL_KEY}, {-1, NULL_KEY},
        {TWKEY_NUM_KEYS, NULL_KEY},
    };
    // clang-format on
    const DirectKeyMap map;
    for (const Case& c : cases) {
        EXPECT_EQ(map.Get(c.twKey), c.expected) << "TwKey " << c.twKey;
    }
    // Relies on the host's letter codes being consecutive: letter 2 asks for the C key on both
    // sides.
    for (int letter = 0; letter < 26; ++letter) {
        const char name[2] = {static_cast<char>('A' + letter), '\0'};
        EXPECT_EQ(map.Get(TWKEY_A + letter), KeyFromName(name)) << name;
    }
    int mapped = 0;
    for (int key = 0; key < TWKEY_NUM_KEYS; ++key) {
        mapped += map.Get(key) != NULL_KEY ? 1 : 0;
    }
    // The total guards the entries no case names: a mapping added or lost elsewhere changes it. A
    // deliberate change to the initial map has to change this number as well.
    EXPECT_EQ(mapped, 98);
}

TEST(DirectKeyMap, ArrowChoices) {
    DirectKeyMap map;
    map.SetArrowsToNumPad2468();
    EXPECT_EQ(map.Get(TWKEY_UP), NUM_8);
    EXPECT_EQ(map.Get(TWKEY_DOWN), NUM_2);
    EXPECT_EQ(map.Get(TWKEY_LEFT), NUM_4);
    EXPECT_EQ(map.Get(TWKEY_RIGHT), NUM_6);
    map.ClearArrows();
    for (int key : {TWKEY_UP, TWKEY_DOWN, TWKEY_LEFT, TWKEY_RIGHT}) {
        EXPECT_EQ(map.Get(key), NULL_KEY);
    }
    // Starts from cleared arrows, so all four entries must be written anew and cannot be left over
    // from the initial map.
    map.SetArrowsToCursorKeys();
    EXPECT_EQ(map.Get(TWKEY_UP), UP);
    EXPECT_EQ(map.Get(TWKEY_DOWN), DOWN);
    EXPECT_EQ(map.Get(TWKEY_LEFT), LEFT);
    EXPECT_EQ(map.Get(TWKEY_RIGHT), RIGHT);
    // The number pad's own 8 still gives NUM_8 after Up has borrowed that key and given it back.
    EXPECT_EQ(map.Get(TWKEY_TEN8), NUM_8);
}

TEST(DirectKeyMap, ZxcSpacesOnAndOffAgain) {
    DirectKeyMap map;
    map.SetZxcSpaces(true);
    EXPECT_EQ(map.Get(TWKEY_Z), LEFT_SPACE);
    EXPECT_EQ(map.Get(TWKEY_X), MID_SPACE);
    EXPECT_EQ(map.Get(TWKEY_C), RIGHT_SPACE);
    map.SetZxcSpaces(false);
    EXPECT_EQ(map.Get(TWKEY_Z), Z);
    EXPECT_EQ(map.Get(TWKEY_X), X);
    EXPECT_EQ(map.Get(TWKEY_C), C);
}

// Differs from the initial direct map on purpose of the cases: F11, Esc and End reach LEFT_SPACE,
// BREAK and DUP there, but NULL_KEY here.
TEST(SpecialKeyStroke, TheFixedOneStrokeKeys) {
    struct Case {
        int twKey;
        Fm77avKey expected;
    };
    // clang-format off
    const Case cases[] = {
        {TWKEY_F1, PF1},     {TWKEY_F10, PF10},  {TWKEY_BS, BACKSPACE}, {TWKEY_ENTER, RETURN},
        {TWKEY_INS, INS},    {TWKEY_DEL, DEL},   {TWKEY_HOME, HOME},    {TWKEY_UP, UP},
        {TWKEY_DOWN, DOWN},  {TWKEY_LEFT, LEFT}, {TWKEY_RIGHT, RIGHT}, {TWKEY_KANA, KANA},
        {TWKEY_F11, NULL_KEY}, {TWKEY_ESC, NULL_KEY}, {TWKEY_TAB, NULL_KEY},
        {TWKEY_A, NULL_KEY},   {TWKEY_END, NULL_KEY}, {TWKEY_NULL, NULL_KEY},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(SpecialKeyStroke(c.twKey), c.expected) << "TwKey " << c.twKey;
    }
}

}  // namespace
