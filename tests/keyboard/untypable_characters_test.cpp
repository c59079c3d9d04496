/*
 * Checks the search for untypable characters against a table of texts: how many each holds, which
 * comes first and on what line, counted from 1.
 */
#include "keyboard/untypable_characters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(FindUntypableCharacters, CountsAndFindsTheFirstWithItsLine) {
    struct Case {
        std::u32string text;
        int64_t count;
        char32_t first;
        int64_t line;
    };
    const Case cases[] = {
        {U"", 0, 0, 0},
        {U"ASCII\t and ｶﾅ｡\r\n"s, 0, 0, 0},
        {U"\x01\x1B\x7F\0"s, 0, 0, 0},  // control characters pass quietly, as always
        {U"a漢ｱ", 1, U'漢', 1},
        {U"x\ny\r\nz\rq漢字", 2, U'漢', 4},
        {U"\r\n\r\n\U0001F600", 1, U'\U0001F600', 3},
        {U"\n\n\r\r\uFFFD", 1, U'\uFFFD', 5},
        {U"é\nカ", 2, U'é', 1},  // full-width kana are not normalised yet
    };
    // Without a hit only the count is checked, so the zeros in those rows promise nothing about
    // first and firstLine.
    for (const Case& c : cases) {
        const UntypableCharacters found = FindUntypableCharacters(c.text);
        EXPECT_EQ(found.count, c.count);
        if (c.count > 0) {
            EXPECT_EQ(found.first, c.first);
            EXPECT_EQ(found.firstLine, c.line);
        }
    }
}

}  // namespace
