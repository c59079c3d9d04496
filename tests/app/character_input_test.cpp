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
        {"characters", kTranslationMode, {},
         Chars("Aa1! \t\"_"),
         {+LEFT_SHIFT, +A, -A, -LEFT_SHIFT, +A, -A, +NUM_1, -NUM_1,
          +LEFT_SHIFT, +KEY_1, -KEY_1, -LEFT_SHIFT, +MID_SPACE, -MID_SPACE, +TAB, -TAB,
          +DOUBLE_QUOTE, -DOUBLE_QUOTE, +LEFT_SHIFT, +DOUBLE_QUOTE, -DOUBLE_QUOTE, -LEFT_SHIFT},
         {}, nullptr},
        {"CR and LF characters type nothing", kTranslationMode, {},
         Chars("\r\n"),
         {}, {}, nullptr},
        {"a kanji types nothing (not its low byte)", kTranslationMode, {},
         {Char(0x4E42), FRAME},
         {}, {}, nullptr},
        {"letters do not compose romaji", kTranslationMode, {},
         Chars("ka"),
         {+K, -K, +A, -A}, {}, ""},
    });
}

TEST_F(CharacterInput, RkanaComposesKanaFromRomaji) {
    Check({
        {"kya", kRkanaMode, {},
         Chars("kya"),
         {+G, -G, +LEFT_SHIFT, +KEY_7, -KEY_7, -LEFT_SHIFT}, {}, ""},
        {"kka: small tsu, then ka", kRkanaMode, {},
         Chars("kka"),
         {+LEFT_SHIFT, +Z, -Z, -LEFT_SHIFT, +T, -T}, {}, ""},
        {"kk keeps its k", kRkanaMode, {},
         Chars("kk"),
         {+LEFT_SHIFT, +Z, -Z, -LEFT_SHIFT}, {}, "k"},
        {"nn", kRkanaMode, {},
         Chars("nn"),
         {+Y, -Y}, {}, ""},
        {"nk keeps its k", kRkanaMode, {},
         Chars("nk"),
         {+Y, -Y}, {}, "k"},
        {"n waits for its vowel: na", kRkanaMode, {},
         Chars("na"),
         {+U, -U}, {}, ""},
        {"s", kRkanaMode, {},
         Chars("s"),
         {}, {}, "s"},
        {"sh", kRkanaMode, {},
         Chars("sh"),
         {}, {}, "sh"},
        {"shi", kRkanaMode, {},
         Chars("shi"),
         {+D, -D}, {}, ""},
        {"k, BS, a: BS takes the k back", kRkanaMode, {},
         {Char('k'), FRAME, Down(TWKEY_BS), FRAME, Up(TWKEY_BS), Char('a'), FRAME},
         {+KEY_3, -KEY_3}, {}, ""},
        {"BS with nothing composed types BACKSPACE", kRkanaMode, {},
         {Down(TWKEY_BS), FRAME},
         {+BACKSPACE, -BACKSPACE}, {}, ""},
        {"q, k, a match nothing and are dropped", kRkanaMode, {},
         Chars("qka"),
         {}, {}, ""},
        {"shifted K, A type as k, a", kRkanaMode, {},
         Chars("KA"),
         {+T, -T}, {}, ""},
        {"a digit goes through the character table and keeps the romaji", kRkanaMode, {},
         Chars("k1"),
         {+NUM_1, -NUM_1}, {}, "k"},
        {"ESC types nothing", kRkanaMode, {},
         {Down(TWKEY_ESC), FRAME, FRAME, Up(TWKEY_ESC), FRAME},
         {}, {}, nullptr},
        {"F1 types PF1", kRkanaMode, {},
         {Down(TWKEY_F1), FRAME},
         {+PF1, -PF1}, {}, nullptr},
    });
}
// clang-format on

}  // namespace
