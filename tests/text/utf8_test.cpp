#include "text/utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using namespace std::string_literals;

std::string Hex(std::string_view bytes) {
    std::string out;
    char buffer[8];
    for (const char b : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X ", static_cast<unsigned char>(b));
        out += buffer;
    }
    return out;
}

constexpr char32_t kUntouched = 0xABCDEF;

// The sequence at the start of each text: its length and code point, or length 0.
TEST(DecodeUtf8At, OneSequence) {
    struct Case {
        std::string bytes;
        size_t length;
        char32_t codePoint;
    };
    // clang-format off
    const Case cases[] = {
        // each form at its smallest and largest value
        {"\x00"s,                 1, 0x0},
        {"\x7F",                  1, 0x7F},
        {"\xC2\x80",              2, 0x80},
        {"\xDF\xBF",              2, 0x7FF},
        {"\xE0\xA0\x80",          3, 0x800},
        {"\xEF\xBF\xBF",          3, 0xFFFF},
        {"\xF0\x90\x80\x80",      4, 0x10000},
        {"\xF4\x8F\xBF\xBF",      4, 0x10FFFF},
        // on either side of the surrogates
        {"\xED\x9F\xBF",          3, 0xD7FF},
        {"\xEE\x80\x80",          3, 0xE000},
        {"\xE3\x81\x8B" "x",      3, 0x304B},  // what follows is not looked at
        // overlong forms
        {"\xC0\x80",              0, kUntouched},
        {"\xC1\xBF",              0, kUntouched},
        {"\xE0\x80\x80",          0, kUntouched},
        {"\xE0\x9F\xBF",          0, kUntouched},
        {"\xE0\x80\xAF",          0, kUntouched},
        {"\xF0\x80\x80\x80",      0, kUntouched},
        {"\xF0\x8F\xBF\xBF",      0, kUntouched},
        {"\xF0\x80\x80\xAF",      0, kUntouched},
        // surrogates
        {"\xED\xA0\x80",          0, kUntouched},
        {"\xED\xBF\xBF",          0, kUntouched},
        // above U+10FFFF, and lead bytes that could only begin such a value
        {"\xF4\x90\x80\x80",      0, kUntouched},
        {"\xF5\x80\x80\x80",      0, kUntouched},
        {"\xF7\xBF\xBF\xBF",      0, kUntouched},
        {"\xF8\x88\x80\x80\x80",  0, kUntouched},
        {"\xFF",                  0, kUntouched},
        // cut short, at the end or by a byte that continues nothing
        {"\xC2",                  0, kUntouched},
        {"\xE3\x81",              0, kUntouched},
        {"\xF0\x9F\x98",          0, kUntouched},
        {"\xE3" "a\xA2",          0, kUntouched},
        {"\xE3\x82" "a",          0, kUntouched},
        {"\xE3\xE3\x81\x8B",      0, kUntouched},
        // a continuation byte where a sequence should begin
        {"\x80",                  0, kUntouched},
        {"\xBF\x80",              0, kUntouched},
        {"",                      0, kUntouched},
    };
    // clang-format on
    for (const Case& c : cases) {
        char32_t codePoint = kUntouched;
        EXPECT_EQ(DecodeUtf8At(c.bytes, 0, codePoint), c.length) << Hex(c.bytes);
        EXPECT_EQ(codePoint, c.codePoint) << Hex(c.bytes);
    }
}

TEST(DecodeUtf8At, ReadsAtThePositionAndNotBeyondTheEnd) {
    const std::string bytes = "a\xE3\x81\x8B";
    char32_t codePoint = 0;
    EXPECT_EQ(DecodeUtf8At(bytes, 1, codePoint), 3u);
    EXPECT_EQ(codePoint, U'\u304B');
    EXPECT_EQ(DecodeUtf8At(bytes, 2, codePoint), 0u);  // inside the sequence
    EXPECT_EQ(DecodeUtf8At(bytes, 4, codePoint), 0u);
    EXPECT_EQ(DecodeUtf8At(bytes, 9, codePoint), 0u);
    // A view that ends inside a sequence cuts it short, whatever lies past its end.
    EXPECT_EQ(DecodeUtf8At(std::string_view(bytes).substr(0, 3), 1, codePoint), 0u);
}

TEST(DecodeUtf8, AWholeTextOrNothing) {
    std::u32string out;
    EXPECT_TRUE(DecodeUtf8("a\xC2\xA9\xE3\x81\x8B\xF0\x9F\x98\x80z", out));
    EXPECT_EQ(out, U"a\u00A9\u304B\U0001F600z");
    EXPECT_TRUE(DecodeUtf8(""s, out));
    EXPECT_EQ(out, U"");
    EXPECT_TRUE(DecodeUtf8("a\0b"s, out));  // a zero byte is a character like any other
    EXPECT_EQ(out, U"a\0b"s);
    EXPECT_FALSE(
        DecodeUtf8("ab\xED\xA0\x80"
                   "cd",
                   out));
    EXPECT_EQ(out, U"ab");
    EXPECT_FALSE(DecodeUtf8("ab\xE3\x81", out));
    EXPECT_FALSE(DecodeUtf8("\x80", out));
}

}  // namespace
