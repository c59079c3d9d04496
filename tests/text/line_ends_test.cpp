#include "text/line_ends.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// The length of the line end at each position of a text, in order.
TEST(LineEndLength, AtEveryPosition) {
    struct Case {
        std::u32string text;
        std::u32string lengths;  // one per position, as small numbers
    };
    const Case cases[] = {
        {U"", U""},
        {U"ab", U"\0\0"s},
        {U"\r", U"\1"},
        {U"\n", U"\1"},
        {U"\r\n", U"\2\1"},  // the LF on its own, read from its place, is a line end too
        {U"\n\r", U"\1\1"},  // LF CR is two
        {U"\r\r\n", U"\1\2\1"},
        {U"a\r\nb", U"\0\2\1\0"s},
        {U"\r\0\n"s, U"\1\0\1"s},
        // Only CR and LF: no other character ends a line here.
        {U"\v\f\u0085\u2028\u2029", U"\0\0\0\0\0"s},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.text.size(), c.lengths.size());
        for (size_t i = 0; i < c.text.size(); ++i) {
            EXPECT_EQ(LineEndLength(c.text, i), static_cast<size_t>(c.lengths[i]))
                << "position " << i << " of case " << (&c - cases);
        }
        EXPECT_EQ(LineEndLength(c.text, c.text.size()), 0u);
        EXPECT_EQ(LineEndLength(c.text, c.text.size() + 5), 0u);
    }
}

// A view that ends between CR and LF sees the CR alone.
TEST(LineEndLength, AViewEndingAfterTheCarriageReturn) {
    const std::u32string text = U"a\r\n";
    EXPECT_EQ(LineEndLength(std::u32string_view(text).substr(0, 2), 1), 1u);
}

}  // namespace
