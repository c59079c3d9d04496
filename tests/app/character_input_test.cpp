// Typed characters through the character table, and RKANA's romaji composition with its
// backspace rule.
#include <vector>

#include "keyboard_app_fixture.h"

namespace {

using namespace Fm77av;

using CharacterInput = TranslationTest;

// Each row: name, mode, options;
//           input;
//           queued events (+press, -release), held keys, romaji being composed afterwards.
// clang-format off
TEST_F(CharacterInput, TranslationModeTypesTheCharacterTable) {
    Check({
        {"characters", 1, {},
         Chars("Aa1! \t\"_"),
         {+LEFT_SHIFT, +A, -A, -LEFT_SHIFT, +A, -A, +NUM_1, -NUM_1,
          +LEFT_SHIFT, +KEY_1, -KEY_1, -LEFT_SHIFT, +MID_SPACE, -MID_SPACE, +TAB, -TAB,
          +DOUBLE_QUOTE, -DOUBLE_QUOTE, +LEFT_SHIFT, +DOUBLE_QUOTE, -DOUBLE_QUOTE, -LEFT_SHIFT},
         {}, nullptr},
        {"CR and LF characters type nothing", 1, {},
         Chars("\r\n"),
         {}, {}, nullptr},
        {"a character above 255 types nothing (not its low byte)", 1, {},
         {Char(0x3042), FRAME},
         {}, {}, nullptr},
        {"letters do not compose romaji", 1, {},
         Chars("ka"),
         {+K, -K, +A, -A}, {}, ""},
    });
}

TEST_F(CharacterInput, RkanaComposesKanaFromRomaji) {
    Check({
        {"kya", 3, {},
         Chars("kya"),
         {+G, -G, +LEFT_SHIFT, +KEY_7, -KEY_7, -LEFT_SHIFT}, {}, ""},
        {"kka: small tsu, then ka", 3, {},
         Chars("kka"),
         {+LEFT_SHIFT, +Z, -Z, -LEFT_SHIFT, +T, -T}, {}, ""},
        {"kk keeps its k", 3, {},
         Chars("kk"),
         {+LEFT_SHIFT, +Z, -Z, -LEFT_SHIFT}, {}, "k"},
        {"nn", 3, {},
         Chars("nn"),
         {+Y, -Y}, {}, ""},
        {"nk keeps its k", 3, {},
         Chars("nk"),
         {+Y, -Y}, {}, "k"},
        {"n waits for its vowel: na", 3, {},
         Chars("na"),
         {+U, -U}, {}, ""},
        {"s", 3, {},
         Chars("s"),
         {}, {}, "s"},
        {"sh", 3, {},
         Chars("sh"),
         {}, {}, "sh"},
        {"shi", 3, {},
         Chars("shi"),
         {+D, -D}, {}, ""},
        {"k, BS, a: BS takes the k back", 3, {},
         {Char('k'), FRAME, Down(TWKEY_BS), FRAME, Up(TWKEY_BS), Char('a'), FRAME},
         {+KEY_3, -KEY_3}, {}, ""},
        {"BS with nothing composed types BACKSPACE", 3, {},
         {Down(TWKEY_BS), FRAME},
         {+BACKSPACE, -BACKSPACE}, {}, ""},
        {"q, k, a match nothing and are dropped", 3, {},
         Chars("qka"),
         {}, {}, ""},
        {"shifted K, A type as k, a", 3, {},
         Chars("KA"),
         {+T, -T}, {}, ""},
        {"a digit goes through the character table and keeps the romaji", 3, {},
         Chars("k1"),
         {+NUM_1, -NUM_1}, {}, "k"},
        {"ESC types nothing", 3, {},
         {Down(TWKEY_ESC), FRAME, FRAME, Up(TWKEY_ESC), FRAME},
         {}, {}, nullptr},
        {"F1 types PF1", 3, {},
         {Down(TWKEY_F1), FRAME},
         {+PF1, -PF1}, {}, nullptr},
    });
}
// clang-format on

}  // namespace
