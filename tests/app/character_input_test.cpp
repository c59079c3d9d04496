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
    // Shift comes from the character, not from a held key: A is typed as LEFT_SHIFT around the A
    // key, a as the key alone. The digit 1 and the exclamation mark even use different keys, NUM_1
    // and a shifted KEY_1. The kanji is 0x4E42 because its low byte 0x42 is the letter B: a code
    // cut to eight bits would show up as a shifted B.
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
    // Letters collect until they form a kana, and only then are strokes queued. The second k of
    // "kk" completes the small tsu and stays as the start of the next syllable, so "kka" ends in
    // the stroke for ka. In the BS row the a types KEY_3, its own kana; had the k survived, it
    // would have been T. No row expects a KANA stroke: composing romaji does not turn the lock.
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

// A lone n is a syllabic n once anything but a letter follows it, and comes out first.
TEST_F(CharacterInput, RkanaTypesALoneNBeforeWhatEndsIt) {
    // Enter comes as a key press and release and not as a character, since a CR character types
    // nothing. The ka behind it shows that the n is gone from the composition by then.
    std::vector<InputStep> honReturnKa = Chars("hon");
    for (InputStep step : {Down(TWKEY_ENTER), FRAME, Up(TWKEY_ENTER), FRAME}) {
        honReturnKa.push_back(step);
    }
    for (InputStep step : Chars("ka")) {
        honReturnKa.push_back(step);
    }
    // The n is held back because a vowel could still follow. RETURN, space, a digit or F1 settles
    // it, and its Y stroke must come out ahead of theirs to keep the typed order. BS removes the n
    // without any stroke. A pending k is no kana by itself, so a space passes it and the k
    // remains.
    Check({
        {"hon, RETURN, ka: ho, n, RETURN, ka", kRkanaMode, {},
         honReturnKa,
         {+MINUS, -MINUS, +Y, -Y, +RETURN, -RETURN, +T, -T}, {}, ""},
        {"n, space", kRkanaMode, {},
         Chars("n "),
         {+Y, -Y, +MID_SPACE, -MID_SPACE}, {}, ""},
        {"n, digit", kRkanaMode, {},
         Chars("n1"),
         {+Y, -Y, +NUM_1, -NUM_1}, {}, ""},
        {"n, F1 (a key without a character)", kRkanaMode, {},
         {Char('n'), FRAME, Down(TWKEY_F1), FRAME},
         {+Y, -Y, +PF1, -PF1}, {}, ""},
        {"n, BS still takes the n back", kRkanaMode, {},
         {Char('n'), FRAME, Down(TWKEY_BS), FRAME, Up(TWKEY_BS), FRAME},
         {}, {}, ""},
        {"a pending k is left as it was", kRkanaMode, {},
         Chars("k "),
         {+MID_SPACE, -MID_SPACE}, {}, "k"},
        {"TRANSLATION mode types n as a letter", kTranslationMode, {},
         Chars("n "),
         {+N, -N, +MID_SPACE, -MID_SPACE}, {}, ""},
    });
}

// Kana from the input method: KANA first while the lock is off, and the lock left on.
TEST_F(CharacterInput, InputMethodKanaTypeTheirStrokes) {
    // Turns the lock on before the input starts. This stroke lands in the same queue, so the KANA
    // pair expected in that row is this one, and the kana itself must not add a second.
    const auto kanaOn = [](KeyboardTranslator& t) { t.TypeKeyFromPanel(KANA, false, false, false); };
    // A kana turns the lock on only if it is off, and nothing turns it back afterwards: in the
    // first row the a follows without another KANA. A voiced kana is its base key and then AT, so
    // ガ gives T, AT. Full-width letters and digits become their ASCII strokes and need no turn. In
    // DIRECT mode or while paused the turn is dropped along with the kana, so the lock is not left
    // changed by a character that was not typed.
    Check({
        {"katakana, then ASCII as today", kTranslationMode, {},
         {Char(U'カ'), FRAME, Char('a'), FRAME},
         {+KANA, -KANA, +T, -T, +A, -A}, {}, nullptr},
        {"one turn for several kana", kRkanaMode, {},
         {Char(U'ア'), FRAME, Char(U'イ'), FRAME},
         {+KANA, -KANA, +KEY_3, -KEY_3, +E, -E}, {}, ""},
        {"no turn with the lock on", kTranslationMode, kanaOn,
         {Char(U'カ'), FRAME},
         {+KANA, -KANA, +T, -T}, {}, nullptr},
        {"a voiced kana is two strokes; hiragana and half-width alike", kRkanaMode, {},
         {Char(U'ガ'), FRAME, Char(U'ぎ'), FRAME, Char(U'ｸ'), FRAME},
         {+KANA, -KANA, +T, -T, +AT, -AT, +G, -G, +AT, -AT, +H, -H}, {}, ""},
        {"full-width signs are kana signs", kTranslationMode, {},
         {Char(U'。'), FRAME, Char(U'ー'), FRAME},
         {+KANA, -KANA, +LEFT_SHIFT, +DOT, -DOT, -LEFT_SHIFT, +YEN, -YEN}, {}, nullptr},
        {"full-width ASCII types as ASCII, without a turn", kTranslationMode, {},
         {Char(U'Ａ'), FRAME, Char(U'１'), FRAME},
         {+LEFT_SHIFT, +A, -A, -LEFT_SHIFT, +NUM_1, -NUM_1}, {}, nullptr},
        {"nothing in DIRECT mode", kDirectMode, {},
         {Char(U'カ'), FRAME},
         {}, {}, nullptr},
        {"nothing while paused", kTranslationMode,
         [](KeyboardTranslator& t) { t.SetPaused(true); },
         {Char(U'カ'), FRAME},
         {}, {}, nullptr},
    });
}
// clang-format on

}  // namespace
