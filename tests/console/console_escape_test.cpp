#include "console/console_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EscapeForConsole, KeepsPrintableAsciiAndEscapesEveryOtherByte) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"A277 ~!\\/", "A277 ~!\\/"},
        {"\x1b[31m", "\\x1b[31m"},
        {std::string("\x00\x07\x09\x0a\x0d", 5), "\\x00\\x07\\x09\\x0a\\x0d"},
        {"\x7f\x80\xff", "\\x7f\\x80\\xff"},
        {"/dev/\xe3\x81\x82", "/dev/\\xe3\\x81\\x82"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeForConsole(c.in), c.out);
    }
    EXPECT_EQ(EscapeForConsole(uint8_t{0x1b}), "\\x1b");
    EXPECT_EQ(EscapeForConsole(uint8_t{'a'}), "a");
}

}  // namespace
