/*
 * Checks the two lookups that turn text into FM77AV key strokes: one character to a key and shift,
 * and a romaji spelling to as many as three kana strokes. Chosen cases pin the results of
 * StrokeForCharacter and FindRomaji, while loops over kRomajiTable hold each row to the rules of
 * the table's form. An edit to the table may therefore also need the fixed counts and the list of
 * letter-keeping spellings changed here.
 */
#include "keyboard/character_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "character_table_data.h"
#include "keyboard/keyboard_events.h"
#include "support/event_recorder.h"

namespace {

using namespace Fm77av;

// Digits, '*' and '=' are expected on the numeric pad's codes, while '!' and the apostrophe are
// shifted keys of the main row: '1' gives NUM_1, but '!' gives KEY_1 with shift. Characters
// without a stroke, such as line ends, 127 and 200, give NULL_KEY with shift 0.
TEST(StrokeForCharacter, Cases) {
    struct Case {
        int character;
        Fm77avKey code;
        int32_t shift;
    };
    // clang-format off
    const Case cases[] = {
        {'A', A, 1},
        {'a', A, 0},
        {'z', Z, 0},
        {'1', NUM_1, 0},
        {'0', NUM_0, 0},
        {'!', KEY_1, 1},
        {' ', MID_SPACE, 0},
        {'\t', TAB, 0},
        {'"', DOUBLE_QUOTE, 0},
        {'_', DOUBLE_QUOTE, 1},
        {'\'', KEY_7, 1},
        {'*', NUM_STAR, 0},
        {'=', NUM_EQUAL, 0},
        {'<', COMMA, 1},
        {'?', SLASH, 1},
        {'@', AT, 0},
        {'`', AT, 1},
        {'\\', YEN, 0},
        {'|', YEN, 1},
        {'~', HAT, 1},
        {'\r', NULL_KEY, 0},
        {'\n', NULL_KEY, 0},
        {127, NULL_KEY, 0},
        {200, NULL_KEY, 0},
        {0, NULL_KEY, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        const CharacterStroke stroke = StrokeForCharacter(static_cast<uint8_t>(c.character));
        EXPECT_EQ(stroke.code, c.code) << "character " << c.character;
        EXPECT_EQ(stroke.shift, c.shift) << "character " << c.character;
    }
}

// Covers 32 to 126 without a gap, so a character missing from the cases above still cannot lose
// its stroke unnoticed.
TEST(StrokeForCharacter, EveryPrintableCharacterAndTabHasAStroke) {
    EXPECT_NE(StrokeForCharacter('\t').code, NULL_KEY);
    for (int c = 32; c <= 126; ++c) {
        EXPECT_NE(StrokeForCharacter(static_cast<uint8_t>(c)).code, NULL_KEY) << c;
    }
}

// Every character but 0 is told, control bytes and bytes above ASCII included.
TEST(StrokeForCharacter, TellsEachCharacterItLooksUp) {
    // Five lookups are expected to leave four events in call order; the last one, for 0, adds
    // none. 13 and 0x1B are told as well, so an event does not mean that a stroke was found.
    EXPECT_EQ(EventsOf<KeyboardEvent>([] {
                  StrokeForCharacter('q');
                  StrokeForCharacter(13);
                  StrokeForCharacter(0x1B);
                  StrokeForCharacter(0x9B);
                  StrokeForCharacter(0);
              }),
              (std::vector<KeyboardEvent>{CharacterTranslated{'q'}, CharacterTranslated{13},
                                          CharacterTranslated{0x1B}, CharacterTranslated{0x9B}}));
}

// The whole text has to match: "kyaa" finds nothing although "kya" is a row, and "n" finds nothing
// although "nn" does. Upper-case input returns the row with its lower-case spelling. A miss is an
// entry with an empty romaji string, not a null pointer, and with no strokes.
TEST(FindRomaji, Cases) {
    struct Case {
        const char* text;
        const char* romaji;
        bool keep;
        RomajiStroke strokes[3];
    };
    // clang-format off
    const Case cases[] = {
        {"a", "a", false, {{KEY_3, 0}}},
        {"kya", "kya", false, {{G, 0}, {KEY_7, 1}}},
        {"KYA", "kya", false, {{G, 0}, {KEY_7, 1}}},
        {"jyo", "jyo", false, {{D, 0}, {AT, 0}, {KEY_9, 1}}},
        {"kk", "kk", true, {{Z, 1}}},
        {"nk", "nk", true, {{Y, 0}}},
        {"nn", "nn", false, {{Y, 0}}},
        {"wo", "wo", false, {{KEY_0, 1}}},
        {"Kya", "", false, {}},  // neither as stored nor all upper case
        {"n", "", false, {}},
        {"q", "", false, {}},
        {"-", "", false, {}},
        {"", "", false, {}},
        {"kyaa", "", false, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        const RomajiEntry entry = FindRomaji(c.text);
        EXPECT_STREQ(entry.romaji, c.romaji) << c.text;
        EXPECT_EQ(entry.keepFinalLetter, c.keep) << c.text;
        // All three slots are compared. Those a case leaves out are zero, so a surplus stroke in
        // the entry fails too: "a" must have KEY_3 first and then two empty slots.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(entry.strokes[i].code, c.strokes[i].code) << c.text << " stroke " << i;
            EXPECT_EQ(entry.strokes[i].shift, c.strokes[i].shift) << c.text << " stroke " << i;
        }
    }
}

TEST(RomajiTable, RowsAreDistinctAndWellFormed) {
    std::set<std::string> romaji;
    for (const RomajiEntry& row : kRomajiTable) {
        const std::string text = row.romaji;
        romaji.insert(text);
        EXPECT_GE(text.size(), 1u);
        EXPECT_LE(text.size(), 3u);
        EXPECT_EQ(text.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << text;
        // Strokes are used from the first; unused ones are 0.
        EXPECT_NE(row.strokes[0].code, NULL_KEY) << text;
        // Once an empty slot is seen, no key may follow. A row with strokes G, NULL_KEY, KEY_7
        // would set this at the second slot and fail at the third.
        bool ended = false;
        for (const RomajiStroke& stroke : row.strokes) {
            if (stroke.code == NULL_KEY) {
                ended = true;
                EXPECT_EQ(stroke.shift, 0) << text;
            } else {
                EXPECT_FALSE(ended) << text;
                EXPECT_LE(stroke.code, LAST_KEY) << text;
                EXPECT_TRUE(stroke.shift == 0 || stroke.shift == 1) << text;
            }
        }
    }
    // The set holds distinct spellings, so a row that repeats another's adds nothing to the count.
    // Adding or removing a spelling means changing this number.
    EXPECT_EQ(romaji.size(), 202u);
}

// "nn" is deliberately not among these: its row has the flag off, as the FindRomaji cases also
// show.
TEST(RomajiTable, OnlySmallTsuAndSyllabicNKeepTheirLastLetter) {
    const std::set<std::string> keeping = {"kk", "gg", "yy", "ss", "jj", "zz", "tt", "dd",
                                           "hh", "pp", "bb", "ff", "vv", "mm", "rr", "ww",
                                           "cc", "nk", "ng", "ns", "nj", "nz", "nt", "nd",
                                           "nh", "np", "nb", "nf", "nv", "nm", "nr", "nw"};
    // A spelling typed twice in the list above would vanish in the set; the size check stops the
    // test before it compares against a short list.
    ASSERT_EQ(keeping.size(), 32u);
    std::set<std::string> found;
    for (const RomajiEntry& row : kRomajiTable) {
        if (row.keepFinalLetter) {
            EXPECT_EQ(keeping.count(row.romaji), 1u) << row.romaji;
            found.insert(row.romaji);
        }
    }
    // The check in the loop names a row that has the flag but should not; this comparison also
    // catches a listed spelling that is missing or has lost its flag.
    EXPECT_EQ(found, keeping);
}

// The rows of one consonant followed by y (kya, kyu, kyo ...) write that consonant's i-kana
// first and differ only in the small kana after it: nyu once started with NU, nyo with NO.
TEST(RomajiTable, TheRowsOfOneYConsonantStartWithTheSameKana) {
    // Keyed by the consonant, with the spelling and first stroke of the first row met for it. The
    // spelling serves the failure message.
    std::map<char, std::pair<std::string, RomajiStroke>> first;
    for (const RomajiEntry& row : kRomajiTable) {
        const std::string romaji = row.romaji;
        if (romaji.size() != 3 || romaji[1] != 'y' || romaji[0] == 'l' || romaji[0] == 'x') {
            continue;
        }
        const RomajiStroke stroke = row.strokes[0];
        // try_emplace leaves an existing entry alone, so each later row is compared with the first
        // one met: if kya comes first, kyu and kyo are both held against it.
        const auto [seen, added] = first.try_emplace(romaji[0], romaji, stroke);
        if (!added) {
            EXPECT_EQ(stroke.code, seen->second.second.code)
                << romaji << " / " << seen->second.first;
            EXPECT_EQ(stroke.shift, seen->second.second.shift) << romaji;
        }
    }
    // Without this, a filter that let no row through would compare nothing and still pass.
    EXPECT_GE(first.size(), 10u);
}

}  // namespace
