// The key table and the character table as the FM77AV keyboard's documentation gives them,
// written out a second time here rather than copied from the program's tables, and read against
// the program both ways: every row below is in the program, and every row of the program is
// below. A row swapped or mistyped in either place fails here.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "character_table_data.h"
#include "fm77av_key_table.h"
#include "keyboard/character_tables.h"
#include "keyboard/fm77av_keys.h"

namespace {

// One row of the expected key table. The rows stand in code order from 0 to 100, so a row's index
// equals its code, and the test that walks the program's table by position relies on this. The
// character rows further down refer to their keys through these rows.
struct GoldenKey {
    // Runs from 0 to 100 without gaps. 0 is the null key, which has a name but no pattern.
    Fm77avKey code;
    // Must match the program's spelling exactly, case included. Character rows refer to a key by
    // this name, so a change here has to be made there too. The names "0" to "9" are KEY_0 to
    // KEY_9, while the NUM_ keys have rows of their own.
    const char* name;
    // Every press starts with 101010 and ends with 1. Characters 5 to 12 hold the field that tells
    // a press from a release.
    const char* press;    // 30 characters; none for NULL
    // Lowering the field by 96 turns its first three characters from 101 into 010 and leaves the
    // other five alone. PF1 has 10101010, which is 170, and 170 - 96 = 74 is 01001010; ESC has
    // 10110110, which is 182, and ends as 86 or 01010110. As the digits are spelled out,
    // ReleasePattern is compared with fixed text and not with a second run of the same
    // calculation.
    const char* release;  // the press with characters 5 to 12 lowered by 96
};

// clang-format off
const GoldenKey kGoldenKeys[] = {
    // code name                   press pattern                     release pattern
    {  0, "NULL",                 "",                               ""},
    {  1, "BREAK",                "101010101010101001001010110101", "101001001010101001001010110101"},
    {  2, "PF1",                  "101010101010101001001010101001", "101001001010101001001010101001"},
    {  3, "PF2",                  "101010101010101001001001010101", "101001001010101001001001010101"},
    {  4, "PF3",                  "101010101010101001001001001001", "101001001010101001001001001001"},
    {  5, "PF4",                  "101010101001010110110110110101", "101001001001010110110110110101"},
    {  6, "PF5",                  "101010101001010110110110101001", "101001001001010110110110101001"},
    {  7, "PF6",                  "101010101001010110110101010101", "101001001001010110110101010101"},
    {  8, "PF7",                  "101010101001010110110101001001", "101001001001010110110101001001"},
    {  9, "PF8",                  "101010101001010110101010110101", "101001001001010110101010110101"},
    { 10, "PF9",                  "101010101001010110101010101001", "101001001001010110101010101001"},
    { 11, "PF10",                 "101010101001010110101001010101", "101001001001010110101001010101"},
    { 12, "EL",                   "101010101010110101010110101001", "101001001010110101010110101001"},
    { 13, "CLS",                  "101010101010110101010101010101", "101001001010110101010101010101"},
    { 14, "DUP",                  "101010101010110101001010110101", "101001001010110101001010110101"},
    { 15, "HOME",                 "101010101010110101001001010101", "101001001010110101001001010101"},
    { 16, "INS",                  "101010101010110101010110110101", "101001001010110101010110110101"},
    { 17, "DEL",                  "101010101010110101010101001001", "101001001010110101010101001001"},
    { 18, "LEFT",                 "101010101010110101001001001001", "101001001010110101001001001001"},
    { 19, "RIGHT",                "101010101010101010110110101001", "101001001010101010110110101001"},
    { 20, "UP",                   "101010101010110101001010101001", "101001001010110101001010101001"},
    { 21, "DOWN",                 "101010101010101010110110110101", "101001001010101010110110110101"},
    { 22, "ESC",                  "101010110110110110110110101001", "101001010110110110110110101001"},
    { 23, "0",                    "101010110110110101010101001001", "101001010110110101010101001001"},
    { 24, "1",                    "101010110110110110110101010101", "101001010110110110110101010101"},
    { 25, "2",                    "101010110110110110110101001001", "101001010110110110110101001001"},
    { 26, "3",                    "101010110110110110101010110101", "101001010110110110101010110101"},
    { 27, "4",                    "101010110110110110101010101001", "101001010110110110101010101001"},
    { 28, "5",                    "101010110110110110101001010101", "101001010110110110101001010101"},
    { 29, "6",                    "101010110110110110101001001001", "101001010110110110101001001001"},
    { 30, "7",                    "101010110110110101010110110101", "101001010110110101010110110101"},
    { 31, "8",                    "101010110110110101010110101001", "101001010110110101010110101001"},
    { 32, "9",                    "101010110110110101010101010101", "101001010110110101010101010101"},
    { 33, "MINUS",                "101010110110110101001010110101", "101001010110110101001010110101"},
    { 34, "HAT",                  "101010110110110101001010101001", "101001010110110101001010101001"},
    { 35, "YEN",                  "101010110110110101001001010101", "101001010110110101001001010101"},
    { 36, "BACKSPACE",            "101010110110110101001001001001", "101001010110110101001001001001"},
    { 37, "TAB",                  "101010110110101010110110110101", "101001010110101010110110110101"},
    { 38, "Q",                    "101010110110101010110110101001", "101001010110101010110110101001"},
    { 39, "W",                    "101010110110101010110101010101", "101001010110101010110101010101"},
    { 40, "E",                    "101010110110101010110101001001", "101001010110101010110101001001"},
    { 41, "R",                    "101010110110101010101010110101", "101001010110101010101010110101"},
    { 42, "T",                    "101010110110101010101010101001", "101001010110101010101010101001"},
    { 43, "Y",                    "101010110110101010101001010101", "101001010110101010101001010101"},
    { 44, "U",                    "101010110110101010101001001001", "101001010110101010101001001001"},
    { 45, "I",                    "101010110110101001010110110101", "101001010110101001010110110101"},
    { 46, "O",                    "101010110110101001010110101001", "101001010110101001010110101001"},
    { 47, "P",                    "101010110110101001010101010101", "101001010110101001010101010101"},
    { 48, "AT",                   "101010110110101001010101001001", "101001010110101001010101001001"},
    { 49, "LEFT_SQUARE_BRACKET",  "101010110110101001001010110101", "101001010110101001001010110101"},
    { 50, "RETURN",               "101010110110101001001010101001", "101001010110101001001010101001"},
    { 51, "CTRL",                 "101010101010101010110101010101", "101001001010101010110101010101"},
    { 52, "A",                    "101010110110101001001001010101", "101001010110101001001001010101"},
    { 53, "S",                    "101010110110101001001001001001", "101001010110101001001001001001"},
    { 54, "D",                    "101010110101010110110110110101", "101001010101010110110110110101"},
    { 55, "F",                    "101010110101010110110110101001", "101001010101010110110110101001"},
    { 56, "G",                    "101010110101010110110101010101", "101001010101010110110101010101"},
    { 57, "H",                    "101010110101010110110101001001", "101001010101010110110101001001"},
    { 58, "J",                    "101010110101010110101010110101", "101001010101010110101010110101"},
    { 59, "K",                    "101010110101010110101010101001", "101001010101010110101010101001"},
    { 60, "L",                    "101010110101010110101001010101", "101001010101010110101001010101"},
    { 61, "SEMICOLON",            "101010110101010110101001001001", "101001010101010110101001001001"},
    { 62, "COLON",                "101010110101010101010110110101", "101001010101010101010110110101"},
    { 63, "RIGHT_SQUARE_BRACKET", "101010110101010101010110101001", "101001010101010101010110101001"},
    { 64, "LEFT_SHIFT",           "101010101010101010110101001001", "101001001010101010110101001001"},
    { 65, "Z",                    "101010110101010101010101010101", "101001010101010101010101010101"},
    { 66, "X",                    "101010110101010101010101001001", "101001010101010101010101001001"},
    { 67, "C",                    "101010110101010101001010110101", "101001010101010101001010110101"},
    { 68, "V",                    "101010110101010101001010101001", "101001010101010101001010101001"},
    { 69, "B",                    "101010110101010101001001010101", "101001010101010101001001010101"},
    { 70, "N",                    "101010110101010101001001001001", "101001010101010101001001001001"},
    { 71, "M",                    "101010110101001010110110110101", "101001010101001010110110110101"},
    { 72, "COMMA",                "101010110101001010110110101001", "101001010101001010110110101001"},
    { 73, "DOT",                  "101010110101001010110101010101", "101001010101001010110101010101"},
    { 74, "SLASH",                "101010110101001010110101001001", "101001010101001010110101001001"},
    { 75, "DOUBLE_QUOTE",         "101010110101001010101010110101", "101001010101001010101010110101"},
    { 76, "RIGHT_SHIFT",          "101010101010101010101010110101", "101001001010101010101010110101"},
    { 77, "CAPS",                 "101010101010101010101010101001", "101001001010101010101010101001"},
    { 78, "GRAPH",                "101010101010101010101001010101", "101001001010101010101001010101"},
    { 79, "LEFT_SPACE",           "101010101010101010101001001001", "101001001010101010101001001001"},
    { 80, "MID_SPACE",            "101010101010101001010110110101", "101001001010101001010110110101"},
    { 81, "RIGHT_SPACE",          "101010110101001010101010101001", "101001010101001010101010101001"},
    { 82, "KANA",                 "101010101010101001010101010101", "101001001010101001010101010101"},
    { 83, "NUM_STAR",             "101010110101001010101001010101", "101001010101001010101001010101"},
    { 84, "NUM_SLASH",            "101010110101001010101001001001", "101001010101001010101001001001"},
    { 85, "NUM_PLUS",             "101010110101001001010110110101", "101001010101001001010110110101"},
    { 86, "NUM_MINUS",            "101010110101001001010110101001", "101001010101001001010110101001"},
    { 87, "NUM_EQUAL",            "101010110101001001001010101001", "101001010101001001001010101001"},
    { 88, "NUM_COMMA",            "101010101010110110110110101001", "101001001010110110110110101001"},
    { 89, "NUM_RETURN",           "101010101010110110101010101001", "101001001010110110101010101001"},
    { 90, "NUM_DOT",              "101010101010110110101001001001", "101001001010110110101001001001"},
    { 91, "NUM_0",                "101010101010110110101001010101", "101001001010110110101001010101"},
    { 92, "NUM_1",                "101010101010110110110101010101", "101001001010110110110101010101"},
    { 93, "NUM_2",                "101010101010110110110101001001", "101001001010110110110101001001"},
    { 94, "NUM_3",                "101010101010110110101010110101", "101001001010110110101010110101"},
    { 95, "NUM_4",                "101010110101001001001001010101", "101001010101001001001001010101"},
    { 96, "NUM_5",                "101010110101001001001001001001", "101001010101001001001001001001"},
    { 97, "NUM_6",                "101010101010110110110110110101", "101001001010110110110110110101"},
    { 98, "NUM_7",                "101010110101001001010101010101", "101001010101001001010101010101"},
    { 99, "NUM_8",                "101010110101001001010101001001", "101001010101001001010101001001"},
    {100, "NUM_9",                "101010110101001001001010110101", "101001010101001001001010110101"},
};
// clang-format on

struct GoldenCharacter {
    // A plain char can be signed, so the tests turn it into uint8_t before they compare it with a
    // byte. The values are 9 and 32 to 126, so the cast changes none of them.
    char character;
    // Two characters may share a key: '@' and '`' are both AT and differ only in shift. A name
    // that no row of kGoldenKeys has is reported by GoldenCodeOf.
    const char* key;  // the key's name, as in kGoldenKeys
    // Compared as 1 or 0 with the integer shift of a stroke. 'A' and 'a' are both key A, with true
    // and false. '5' has false because it is typed with NUM_5, while '%' is the key "5" with true.
    bool shift;       // ctrl and graph are never pressed for a character
};

// TAB, then 32..126 in order.
// clang-format off
const GoldenCharacter kGoldenCharacters[] = {
    // char  key                      shift
    {'\t',  "TAB",                   false},
    {' ',   "MID_SPACE",             false},
    {'!',   "1",                     true},
    {'"',   "DOUBLE_QUOTE",          false},
    {'#',   "3",                     true},
    {'$',   "4",                     true},
    {'%',   "5",                     true},
    {'&',   "6",                     true},
    {'\'',  "7",                     true},
    {'(',   "8",                     true},
    {')',   "9",                     true},
    {'*',   "NUM_STAR",              false},
    {'+',   "NUM_PLUS",              false},
    {',',   "NUM_COMMA",             false},
    {'-',   "NUM_MINUS",             false},
    {'.',   "NUM_DOT",               false},
    {'/',   "NUM_SLASH",             false},
    {'0',   "NUM_0",                 false},
    {'1',   "NUM_1",                 false},
    {'2',   "NUM_2",                 false},
    {'3',   "NUM_3",                 false},
    {'4',   "NUM_4",                 false},
    {'5',   "NUM_5",                 false},
    {'6',   "NUM_6",                 false},
    {'7',   "NUM_7",                 false},
    {'8',   "NUM_8",                 false},
    {'9',   "NUM_9",                 false},
    {':',   "COLON",                 false},
    {';',   "SEMICOLON",             false},
    {'<',   "COMMA",                 true},
    {'=',   "NUM_EQUAL",             false},
    {'>',   "DOT",                   true},
    {'?',   "SLASH",                 true},
    {'@',   "AT",                    false},
    {'A',   "A",                     true},
    {'B',   "B",                     true},
    {'C',   "C",                     true},
    {'D',   "D",                     true},
    {'E',   "E",                     true},
    {'F',   "F",                     true},
    {'G',   "G",                     true},
    {'H',   "H",                     true},
    {'I',   "I",                     true},
    {'J',   "J",                     true},
    {'K',   "K",                     true},
    {'L',   "L",                     true},
    {'M',   "M",                     true},
    {'N',   "N",                     true},
    {'O',   "O",                     true},
    {'P',   "P",                     true},
    {'Q',   "Q",                     true},
    {'R',   "R",                     true},
    {'S',   "S",                     true},
    {'T',   "T",                     true},
    {'U',   "U",                     true},
    {'V',   "V",                     true},
    {'W',   "W",                     true},
    {'X',   "X",                     true},
    {'Y',   "Y",                     true},
    {'Z',   "Z",                     true},
    {'[',   "LEFT_SQUARE_BRACKET",   false},
    {'\\',  "YEN",                   false},
    {']',   "RIGHT_SQUARE_BRACKET",  false},
    {'^',   "HAT",                   false},
    {'_',   "DOUBLE_QUOTE",          true},
    {'`',   "AT",                    true},
    {'a',   "A",                     false},
    {'b',   "B",                     false},
    {'c',   "C",                     false},
    {'d',   "D",                     false},
    {'e',   "E",                     false},
    {'f',   "F",                     false},
    {'g',   "G",                     false},
    {'h',   "H",                     false},
    {'i',   "I",                     false},
    {'j',   "J",                     false},
    {'k',   "K",                     false},
    {'l',   "L",                     false},
    {'m',   "M",                     false},
    {'n',   "N",                     false},
    {'o',   "O",                     false},
    {'p',   "P",                     false},
    {'q',   "Q",                     false},
    {'r',   "R",                     false},
    {'s',   "S",                     false},
    {'t',   "T",                     false},
    {'u',   "U",                     false},
    {'v',   "V",                     false},
    {'w',   "W",                     false},
    {'x',   "X",                     false},
    {'y',   "Y",                     false},
    {'z',   "Z",                     false},
    {'{',   "LEFT_SQUARE_BRACKET",   true},
    {'|',   "YEN",                   true},
    {'}',   "RIGHT_SQUARE_BRACKET",  true},
    {'~',   "HAT",                   true},
};
// clang-format on

Fm77avKey GoldenCodeOf(const std::string& name) {
    // The first match wins. Two rows with the same name would still be noticed, because
    // KeyFromName can return only one of their codes in EveryKeyHasItsNameAndPatterns.
    for (const GoldenKey& row : kGoldenKeys) {
        // name is a std::string, so this compares the characters and not the pointers.
        if (name == row.name) {
            return row.code;
        }
    }
    // The ASSERT macros leave with a plain return, so they cannot be used in a function that has a
    // result. ADD_FAILURE marks the running test as failed and carries on.
    ADD_FAILURE() << "no key named " << name << " in the golden key table";
    // The caller still needs a code to compare with. The null key could equal that of a stroke
    // that types nothing, but by then the failure above is already recorded.
    return Fm77av::NULL_KEY;
}

// Finds the row for a byte value, or null if the table does not list it. Null is a normal answer
// here and no failure: TheProgramHasNoOtherRow uses it to pick out the bytes that must type
// nothing. The pointer leads into kGoldenCharacters and stays valid for the whole run.
const GoldenCharacter* GoldenRowOf(int character) {
    for (const GoldenCharacter& row : kGoldenCharacters) {
        // The uint8_t is widened to int for the comparison, so even a char that is negative as a
        // signed value would be found under its number from 128 to 255.
        if (static_cast<uint8_t>(row.character) == character) {
            return &row;
        }
    }
    return nullptr;
}

// Walks the golden rows and asks the program about each one: from code to name, from code to both
// patterns, and from name back to code. The checks are EXPECTs, so one bad row does not hide the
// others, and each message names the row it belongs to.
TEST(GoldenKeyTable, EveryKeyHasItsNameAndPatterns) {
    for (const GoldenKey& row : kGoldenKeys) {
        EXPECT_EQ(KeyName(row.code), row.name) << "code " << row.code;
        EXPECT_EQ(PressPattern(row.code), row.press) << row.name;
        EXPECT_EQ(ReleasePattern(row.code), row.release) << row.name;
        // true selects the press and false the release, so KeyPattern is held against the same two
        // columns. If the flag were taken the other way round, every row but NULL would fail.
        EXPECT_EQ(KeyPattern(true, row.code), row.press) << row.name;
        EXPECT_EQ(KeyPattern(false, row.code), row.release) << row.name;
        // KeyFromName gives the null key for unknown names as well, so getting it back for "NULL"
        // would not show that the name was found.
        if (row.code != Fm77av::NULL_KEY) {
            EXPECT_EQ(KeyFromName(row.name), row.code) << row.name;
        }
    }
}

// The other way: the program has no row that is not above, and none in another place.
TEST(GoldenKeyTable, TheProgramHasNoOtherRow) {
    // ASSERT, because the loop uses one index for both tables and would run past the end of
    // kGoldenKeys if the program had more rows. The count is 101: the null row and 100 keys.
    ASSERT_EQ(kFm77avKeyRowCount, static_cast<int>(std::size(kGoldenKeys)));
    for (int i = 0; i < kFm77avKeyRowCount; ++i) {
        const Fm77avKeyRow& row = kFm77avKeyTable[i];
        const GoldenKey& golden = kGoldenKeys[i];
        // Rows are compared by position and not by lookup, so two rows that change places in the
        // program's table fail here even if each is right in itself. Row 22, for example, must be
        // ESC.
        EXPECT_EQ(row.code, golden.code) << "row " << i;
        // Both sides are char pointers. EXPECT_EQ would compare their addresses, which need not be
        // equal for equal text, so EXPECT_STREQ compares the characters.
        EXPECT_STREQ(row.name, golden.name) << "row " << i;
        // The press is the only pattern column compared in the table itself. The releases are
        // compared in the test above, through ReleasePattern.
        EXPECT_STREQ(row.pressPattern, golden.press) << "row " << i;
    }
    // The number of rows, 101, is also the first code after the last key. The lookups must turn it
    // down and not read beyond the table.
    EXPECT_EQ(PressPattern(static_cast<Fm77avKey>(std::size(kGoldenKeys))), "");
    EXPECT_EQ(KeyName(static_cast<Fm77avKey>(std::size(kGoldenKeys))), "");
}

// Asks StrokeForCharacter for every golden character. The shape of the golden table is checked
// first, because a character left out of it would otherwise just go untested. For '<' the row asks
// for COMMA, code 72, with shift 1; for ',' it asks for NUM_COMMA, code 88, with shift 0.
TEST(GoldenCharacterTable, EveryCharacterIsTypedWithItsKeyAndShift) {
    // The rows above themselves: TAB, then 32..126, each once.
    ASSERT_EQ(std::size(kGoldenCharacters), 96u);
    EXPECT_EQ(kGoldenCharacters[0].character, '\t');
    for (size_t i = 1; i < std::size(kGoldenCharacters); ++i) {
        // Row 1 must be 31 + 1 = 32, the blank, and row 95 must be 31 + 95 = 126, the '~'.
        // Together with the count of 96 this leaves no room for a gap or a repeat.
        EXPECT_EQ(kGoldenCharacters[i].character, static_cast<char>(31 + i)) << "row " << i;
    }
    for (const GoldenCharacter& row : kGoldenCharacters) {
        const CharacterStroke stroke = StrokeForCharacter(static_cast<uint8_t>(row.character));
        // int{} makes the message show the character's number. A char would be printed as itself,
        // which tells the reader nothing for a TAB or a blank.
        EXPECT_EQ(KeyName(stroke.code), row.key) << "character " << int{row.character};
        // The line above goes through the program's KeyName, this one through the golden key
        // table. A wrong name in the program therefore cannot cancel out a wrong code in a stroke.
        EXPECT_EQ(stroke.code, GoldenCodeOf(row.key)) << "character " << int{row.character};
        // The shift has to be exactly 1 or 0; another non-zero value would fail although it also
        // means true.
        EXPECT_EQ(stroke.shift, row.shift ? 1 : 0) << "character " << int{row.character};
    }
}

// The other way: every byte the table does not list types nothing, and the program's table
// holds the same rows in the same order.
TEST(GoldenCharacterTable, TheProgramHasNoOtherRow) {
    // character is an int because a uint8_t would wrap from 255 to 0 and the loop would never end.
    // It covers all 256 byte values, of which 96 are listed and 160 must give the null key.
    for (int character = 0; character <= 0xFF; ++character) {
        // Line feed and carriage return, 10 and 13, are among the unlisted ones:
        // StrokeForCharacter has no stroke for them, although the keyboard has a RETURN key.
        if (GoldenRowOf(character) == nullptr) {
            EXPECT_EQ(StrokeForCharacter(static_cast<uint8_t>(character)).code, Fm77av::NULL_KEY)
                << "character " << character;
        }
    }
    // Has to hold before the loop starts, since i runs to the program's count and also indexes the
    // golden table.
    ASSERT_EQ(kCharacterTableRows, static_cast<int>(std::size(kGoldenCharacters)));
    for (int i = 0; i < kCharacterTableRows; ++i) {
        const CharacterStroke& row = kCharacterTable[i];
        const GoldenCharacter& golden = kGoldenCharacters[i];
        EXPECT_EQ(row.character, static_cast<uint8_t>(golden.character)) << "row " << i;
        // The program's row stores a key code and the golden row a key name, so KeyName turns the
        // one into the other for the comparison.
        EXPECT_EQ(KeyName(row.code), golden.key) << "row " << i;
        EXPECT_EQ(row.shift, golden.shift ? 1 : 0) << "row " << i;
    }
}

}  // namespace
