#include "console/console_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What the terminal would act on, or could not show, is escaped byte by byte; the rest of a
// file name reads as it does in a file manager.
TEST(EscapeForConsole, KeepsValidUtf8AndEscapesControlCodesAndBadBytes) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"A277 ~!\\/", "A277 ~!\\/"},
        {"\x1b[31m", "\\x1b[31m"},
        {std::string("\x00\x07\x09\x0a\x0d", 5), "\\x00\\x07\\x09\\x0a\\x0d"},
        {"\x7f\x80\xff", "\\x7f\\x80\\xff"},
        {"/home/\xe3\x81\x82/caf\xc3\xa9.txt", "/home/\xe3\x81\x82/caf\xc3\xa9.txt"},
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        // C1: CSI and NEL as UTF-8; the character after them is not C1.
        {"\xc2\x9b[31m\xc2\x85\xc2\xa0", "\\xc2\\x9b[31m\\xc2\\x85\xc2\xa0"},
        // Cut short, overlong, a surrogate, a continuation byte out of place: then a good one.
        {"\xe3\x81!", "\\xe3\\x81!"},
        {"\xc0\xaf\xed\xa0\x80", "\\xc0\\xaf\\xed\\xa0\\x80"},
        {"\x81\xe3\x81\x82", "\\x81\xe3\x81\x82"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeForConsole(c.in), c.out);
    }
    EXPECT_EQ(EscapeForConsole(uint8_t{0x1b}), "\\x1b");
    EXPECT_EQ(EscapeForConsole(uint8_t{'a'}), "a");
}

}  // namespace
