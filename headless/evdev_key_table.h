// The kernel's key codes (linux/input-event-codes.h) as the PC keys the program reads, by
// position: the same TwKey a window gets for the key at that place.
#pragma once

#include <span>

struct EvdevKeyRow {
    int evdevCode;
    int twKey;
};

// In key code order; codes not listed give no key.
extern const std::span<const EvdevKeyRow> kEvdevKeyRows;

// TWKEY_NULL for a code not in the table.
int TwKeyOfEvdevCode(int evdevCode);
