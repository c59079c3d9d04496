// The browser's key codes (KeyboardEvent.code) as the PC keys the program reads, by position:
// the same TwKey a window gets for the key at that place.
#pragma once

#include <span>
#include <string_view>

struct BrowserKeyRow {
    const char* code;
    int twKey;
};

// In the order of the kernel's key codes, as the kernel keyboards' table; codes not listed
// give no key.
extern const std::span<const BrowserKeyRow> kBrowserKeyRows;

// TWKEY_NULL for a code not in the table.
int TwKeyOfBrowserCode(std::string_view code);
