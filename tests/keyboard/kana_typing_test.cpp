/*
 * Follows text from raw bytes to the key strokes that type it, with the kana lock turned on and
 * off on the way. Bytes are decoded, normalised to typable characters and then planned; the
 * lookups behind such a plan, which key a character takes, which lock state it needs and whether
 * that calls for a turn, are also checked one by one. The planner takes the lock's state at the
 * start as an argument, and its plan ends with the lock in that same state. The last test covers
 * the compact store for text waiting to be typed.
 */
#include "keyboard/kana_typing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyboard/keyboard_events.h"
#include "keyboard/text_decoding.h"
#include "keyboard/typing_characters.h"
#include "keyboard/typing_normaliser.h"
#include "support/event_recorder.h"

namespace {

using namespace Fm77av;

// One press of KANA turns the lock over, so the same stroke stands for turning it on and for
// turning it off.
constexpr KeyStroke kKana{KANA, 0};
KeyStroke Key(Fm77avKey code) {
    return {code, 0};
}
KeyStroke Shift(Fm77avKey code) {
    return {code, 1};
}

// Converting to uint8_t keeps the bit pattern where char is signed: "\xB1" arrives as 0xB1. The
// literals without escapes must be compiled as UTF-8, since the decoder reads their bytes.
std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

std::string Describe(const std::vector<KeyStroke>& strokes) {
    std::string out;
    for (const KeyStroke& s : strokes) {
        out += (s.shift != 0 ? "Shift+" : "") + KeyName(s.code) + " ";
    }
    return out;
}

// A file's or the clipboard's bytes all the way to the strokes: decoded, normalised, planned.
TEST(PlanKanaTyping, TextsFromBytesToStrokes) {
    // lockOn is the lock's state before the first stroke; strokes holds the whole plan, turns of
    // the lock included.
    struct Case {
        const char* name;
        std::string bytes;
        bool lockOn;
        std::vector<KeyStroke> strokes;
    };
    // A turn comes right before the first stroke that needs it, and the closing one after the last
    // stroke. "アa\r\nイ" with the lock on gives KEY_3 as it is, a turn off, A, RETURN, a turn on
    // and E; the lock is then on again, so no closing turn follows. Hence the turns in each row
    // are even in number. Digits go to the number pad, whose keys work under either lock, so "ア 1"
    // needs no turn before the 1.
    const Case cases[] = {
        {"UTF-8 katakana, a blank, digits and a line feed",
         "アイ 12\nカ",
         false,
         {kKana, Key(KEY_3), Key(E), Key(MID_SPACE), Key(NUM_1), Key(NUM_2), Key(RETURN), Key(T),
          kKana}},
        {"voiced kana full-width, half-width and hiragana, then ASCII",
         "Aガｶﾞが!",
         false,
         {Shift(A), kKana, Key(T), Key(AT), Key(T), Key(AT), Key(T), Key(AT), kKana, Shift(KEY_1)}},
        {"Shift-JIS bytes with CR LF",
         "\xB1\x83\x4A\r\nx",
         false,
         {kKana, Key(KEY_3), Key(T), Key(RETURN), kKana, Key(X)}},
        {"katakana and a full-width full stop",
         "テスト。",
         false,
         {kKana, Key(W), Key(R), Key(S), Shift(DOT), kKana}},
        {"a kanji is skipped", "a漢ア", false, {Key(A), kKana, Key(KEY_3), kKana}},
        {"semi-voiced and small kana, hiragana",
         "ぱっきゃ",
         false,
         {kKana, Key(F), Key(LEFT_SQUARE_BRACKET), Shift(Z), Key(G), Shift(KEY_7), kKana}},
        {"ヴ is ウ and the voiced mark; the long-vowel mark is YEN",
         "ヴー",
         false,
         {kKana, Key(KEY_4), Key(AT), Key(YEN), kKana}},
        {"a lock on at the start is turned off for ASCII and put back",
         "ab",
         true,
         {kKana, Key(A), Key(B), kKana}},
        {"a lock on at the start needs no turn for kana", "アイ", true, {Key(KEY_3), Key(E)}},
        {"mixed text with the lock on at the start",
         "アa\r\nイ",
         true,
         {Key(KEY_3), kKana, Key(A), Key(RETURN), kKana, Key(E)}},
        {"keys without kana leave the lock as it is",
         "ア 1\t+*イ",
         false,
         {kKana, Key(KEY_3), Key(MID_SPACE), Key(NUM_1), Key(TAB), Key(NUM_PLUS), Key(NUM_STAR),
          Key(E), kKana}},
        {"ASCII on kana keys turns the lock off",
         "ア@\\,ア",
         false,
         {kKana, Key(KEY_3), kKana, Key(AT), Key(YEN), Key(NUM_COMMA), kKana, Key(KEY_3), kKana}},
        {"full-width ASCII and the ideographic space",
         "Ａ１　ｂ",
         false,
         {Shift(A), Key(NUM_1), Key(MID_SPACE), Key(B)}},
        {"CR, LF and CR LF are one RETURN each",
         "a\rb\nc\r\n\r\nd",
         false,
         {Key(A), Key(RETURN), Key(B), Key(RETURN), Key(C), Key(RETURN), Key(RETURN), Key(D)}},
        {"nothing to type", "", true, {}},
        {"nothing typable types no turn", "漢字", false, {}},
    };
    for (const Case& c : cases) {
        // Normalising has to come before planning: it brings ガ, ｶﾞ and が to the same two strokes,
        // T and then AT for the voiced mark, while the lookup tested below has no key for a
        // full-width カ.
        const std::u32string text = NormaliseForTyping(DecodeTypingText(Bytes(c.bytes)));
        const std::vector<KeyStroke> strokes = PlanKanaTyping(text, c.lockOn);
        EXPECT_EQ(strokes, c.strokes)
            << c.name << "\n  got:  " << Describe(strokes) << "\n  want: " << Describe(c.strokes);
    }
}

// Planning ahead is not typing: StrokeForCharacter's CharacterTranslated must not be told.
TEST(PlanKanaTyping, TellsNothing) {
    // The text mixes shifted and plain ASCII with a kana, so the plan has to turn the lock both
    // ways and still tell nothing.
    EXPECT_EQ(EventsOf<KeyboardEvent>([] {
                  PlanKanaTyping(U"Ab ｱ!", false);
                  StrokeForTypedCharacter(U'x');
              }),
              std::vector<KeyboardEvent>{});
}

// The key alone does not decide: T needs the lock on when it is to type ｶ and off when it is to
// type a letter. A blank counted as kana asks for On as well, though its key otherwise works under
// either lock.
TEST(KanaLockNeeded, KanaNeedOnAsciiOnKanaKeysNeedOffOthersEither) {
    struct Case {
        Fm77avKey key;
        bool kana;
        KanaLock need;
    };
    const Case cases[] = {
        {T, true, KanaLock::On},
        {MID_SPACE, true, KanaLock::On},
        {T, false, KanaLock::Off},
        {KEY_1, false, KanaLock::Off},
        {YEN, false, KanaLock::Off},
        {AT, false, KanaLock::Off},
        {LEFT_SQUARE_BRACKET, false, KanaLock::Off},
        {DOUBLE_QUOTE, false, KanaLock::Off},
        {MID_SPACE, false, KanaLock::Either},
        {RETURN, false, KanaLock::Either},
        {TAB, false, KanaLock::Either},
        {NUM_1, false, KanaLock::Either},
        {NUM_MINUS, false, KanaLock::Either},
        {PF1, false, KanaLock::Either},
        {UP, false, KanaLock::Either},
        {KANA, false, KanaLock::Either},
        {NULL_KEY, false, KanaLock::Either},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KanaLockNeeded(c.key, c.kana), c.need) << KeyName(c.key) << " kana " << c.kana;
    }
    // The second argument is whether the lock is on now. A turn is needed just when the need and
    // that state differ, and Either never asks for one; the six lines cover every pairing.
    EXPECT_TRUE(KanaToggleNeeded(KanaLock::On, false));
    EXPECT_TRUE(KanaToggleNeeded(KanaLock::Off, true));
    EXPECT_FALSE(KanaToggleNeeded(KanaLock::On, true));
    EXPECT_FALSE(KanaToggleNeeded(KanaLock::Off, false));
    EXPECT_FALSE(KanaToggleNeeded(KanaLock::Either, true));
    EXPECT_FALSE(KanaToggleNeeded(KanaLock::Either, false));
}

TEST(StrokeForTypedCharacter, KanaAsciiAndTheRest) {
    struct Case {
        char32_t character;
        Fm77avKey code;
        int32_t shift;
        KanaLock lock;
    };
    // ｶ and t share the key T without Shift, so the lock is all that tells them apart. Characters
    // without a key come with Either, so that skipping one never causes a turn. U+00B1 has the
    // number that is the byte for ｱ in Shift-JIS, yet as a character it must not become that kana.
    const Case cases[] = {
        {U'ｶ', T, 0, KanaLock::On},
        {U'ｯ', Z, 1, KanaLock::On},
        {U't', T, 0, KanaLock::Off},
        {U'T', T, 1, KanaLock::Off},
        {U'5', NUM_5, 0, KanaLock::Either},
        {U' ', MID_SPACE, 0, KanaLock::Either},
        {U'\r', NULL_KEY, 0, KanaLock::Either},
        {U'カ', NULL_KEY, 0, KanaLock::Either},
        {U'漢', NULL_KEY, 0, KanaLock::Either},
        {U'\u00B1', NULL_KEY, 0, KanaLock::Either},
        {U'\u0121', NULL_KEY, 0, KanaLock::Either},  // no truncation to 8 bits: not '!'
    };
    for (const Case& c : cases) {
        const TypingStroke stroke = StrokeForTypedCharacter(c.character);
        // The cast makes a failure show the character's code as a number.
        EXPECT_EQ(stroke.code, c.code) << static_cast<unsigned>(c.character);
        EXPECT_EQ(stroke.shift, c.shift) << static_cast<unsigned>(c.character);
        EXPECT_EQ(stroke.lock, c.lock) << static_cast<unsigned>(c.character);
    }
}

}  // namespace

// A text to type is held in one byte a character: every ASCII character and half-width kana
// comes back as it went in, and a text with anything else is held as it was given, whole.
TEST(TypingCharacters, EveryTypableCharacterComesBackAndOthersAreKeptAsGiven) {
    std::u32string typable;
    // Starts at 0, so a NUL inside the text must survive too; push_back keeps it where a literal
    // would end.
    for (char32_t c = 0; c < 0x80; ++c) {
        typable.push_back(c);
    }
    for (char32_t c = U'\uFF61'; c <= U'\uFF9F'; ++c) {
        typable.push_back(c);
    }
    const TypingCharacters held(typable);
    EXPECT_EQ(held.ToU32String(), typable);
    TypingCharacters mixed(U"ｱ");
    // The ｱ is already held when the kanji arrives, so it must still read back as ｱ once the text
    // is kept as given.
    mixed.push_back(U'漢');
    mixed.push_back(U'\u00A1');  // the byte the kana ｡ is held as, as a character of its own
    EXPECT_EQ(mixed.ToU32String(), U"ｱ漢\u00A1");
    // The size counts characters, whichever way they are held.
    EXPECT_EQ(mixed.size(), 3u);
}
