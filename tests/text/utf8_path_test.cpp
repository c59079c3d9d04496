#include "text/utf8_path.h"

#include <gtest/gtest.h>

namespace {

// The wide form of a code point: a surrogate pair where wchar_t is 16 bits (Windows).
std::wstring Wide(std::u32string codePoints) {
    std::wstring wide;
    for (const char32_t c : codePoints) {
        if (sizeof(wchar_t) == 2 && c >= 0x10000) {
            wide += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            wide += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            wide += static_cast<wchar_t>(c);
        }
    }
    return wide;
}

}  // namespace

TEST(WideText, EveryPlaneGoesToUtf8AndBackUnchanged) {
    const struct {
        std::u32string codePoints;
        std::string utf8;
    } cases[] = {
        {U"COM5", "COM5"},
        {U"Ångström", "\xC3\x85ngstr\xC3\xB6m"},
        {U"日本語", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
        {U"keys \U0001F3B9", "keys \xF0\x9F\x8E\xB9"},
        {U"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8FromWide(Wide(c.codePoints)), c.utf8) << c.utf8;
        EXPECT_EQ(WideFromUtf8(c.utf8), Wide(c.codePoints)) << c.utf8;
        EXPECT_EQ(Utf8FromPath(PathFromUtf8(c.utf8)), c.utf8) << c.utf8;
    }
}

TEST(WideText, WhatIsNoCharacterBecomesTheReplacementAndNothingThrows) {
    // A bad UTF-8 byte, a sequence cut short.
    EXPECT_EQ(WideFromUtf8("a\xFF"
                           "b"),
              Wide(U"a\uFFFDb"));
    EXPECT_EQ(WideFromUtf8("a\xE6\x97"), Wide(U"a\uFFFD\uFFFD"));
    if constexpr (sizeof(wchar_t) == 2) {
        // A lone surrogate, which a Windows file name may hold.
        const std::wstring lone = {L'a', static_cast<wchar_t>(0xD800), L'b'};
        EXPECT_EQ(Utf8FromWide(lone),
                  "a\xEF\xBF\xBD"
                  "b");
    }
}
