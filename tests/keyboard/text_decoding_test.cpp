/*
 * Decodes raw bytes into UTF-32 text for typing and compares the result with the expected
 * characters. DecodeTypingText takes the bytes as UTF-8 if they are valid as a whole and otherwise
 * reads them all as Shift-JIS, with U+FFFD where a byte fits neither. DecodeShiftJis is also
 * called directly, for the single-byte kana and for a long input.
 */
#include "keyboard/text_decoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shift_jis.h"

namespace {

using namespace std::string_literals;

// Each char converts modulo 256, so '\xB1' becomes 0xB1 even where char is signed.
std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Code points tell apart characters that look alike in a failure message, such as half-width and
// full-width kana.
std::string Hex(const std::u32string& text) {
    std::string out;
    char buffer[16];
    for (char32_t c : text) {
        std::snprintf(buffer, sizeof buffer, "U+%04X ", static_cast<unsigned>(c));
        out += buffer;
    }
    return out;
}

TEST(DecodeTypingText, Utf8OrElseShiftJis) {
    struct Case {
        const char* name;
        // A zero byte inside a text needs the s suffix on its literal, as a plain literal would
        // end there.
        std::string bytes;
        std::u32string text;
    };
    const Case cases[] = {
        {"nothing", "", U""},
        {"ASCII keeps every line end and zero byte", "a\rb\nc\r\nd\0e"s, U"a\rb\nc\r\nd\0e"s},
        {"UTF-8", "アイ ｶﾞ漢", U"アイ ｶﾞ漢"},
        {"UTF-8 after a byte-order mark",
         "\xEF\xBB\xBF"
         "ア\r\n",
         U"ア\r\n"},
        {"a byte-order mark alone", "\xEF\xBB\xBF", U""},
        {"only a leading byte-order mark is dropped", "a\xEF\xBB\xBF", U"a\uFEFF"},
        {"UTF-8 outside the BMP", "\xF0\x9F\x98\x80", U"\U0001F600"},
        {"Shift-JIS half-width and full-width kana, CR LF", "\xB1\x83\x4A\r\nx", U"ｱカ\r\nx"},
        {"Shift-JIS kanji and lone CR and LF", "\x8A\xBF\r\x8E\x9A\n", U"漢\r字\n"},
        {"Shift-JIS keeps the backslash of commands", "\\\\\\PF1\xB1", U"\\\\\\PF1ｱ"},
        {"a byte that is no Shift-JIS",
         "a\x80"
         "b\xB1",
         U"a\uFFFDbｱ"},
        {"a lead byte without its second byte", "\xB1\x81", U"ｱ\uFFFD"},
        {"a lead byte before a blank", "\xB1\x81 x", U"ｱ\uFFFD x"},
        {"an overlong UTF-8 form is read as Shift-JIS", "\xC0\xAF", U"ﾀｯ"},
    };
    for (const Case& c : cases) {
        const std::u32string text = DecodeTypingText(Bytes(c.bytes));
        EXPECT_EQ(text, c.text) << c.name << ": got " << Hex(text);
    }
}

TEST(DecodeShiftJis, EveryFm77avKanaCodeIsItsHalfWidthKatakana) {
    // The two ranges run in step: 0xB1 is 0x10 past 0xA1 and gives U+FF71.
    for (int code = 0xA1; code <= 0xDF; ++code) {
        const uint8_t byte = static_cast<uint8_t>(code);
        EXPECT_EQ(DecodeShiftJis(&byte, 1), std::u32string(1, U'\uFF61' + (code - 0xA1))) << code;
    }
}

// Longer than the converter's buffer takes at once, with a bad byte at the far end.
TEST(DecodeShiftJis, ALongTextComesThroughWhole) {
    std::vector<uint8_t> bytes;
    // 9000 bytes that must come out as 6000 characters, followed by one U+FFFD for the last byte.
    for (int i = 0; i < 3000; ++i) {
        bytes.insert(bytes.end(), {0x83, 0x4A, 'a'});
    }
    bytes.push_back(0x80);
    std::u32string expected;
    for (int i = 0; i < 3000; ++i) {
        expected += U"カa";
    }
    expected += U'\uFFFD';
    EXPECT_EQ(DecodeShiftJis(bytes.data(), bytes.size()), expected);
}

}  // namespace
