// Checking that a program's console says these things in this order.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Each of `lines` appears in `console` after the one before it.
inline void ExpectInOrder(const std::string& console, const std::vector<std::string>& lines) {
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = console.find(line, at);
        ASSERT_NE(found, std::string::npos)
            << "missing after offset " << at << ": " << line << "\nconsole:\n"
            << console;
        at = found + line.size();
    }
}
