// The FM77AV key table: one row per key code, in code order.
#pragma once

#include "keyboard/fm77av_keys.h"

struct Fm77avKeyRow {
    Fm77avKey code;
    const char* name;
    const char* pressPattern;  // 30 characters; empty for NULL
};

constexpr int kFm77avKeyRowCount = Fm77av::LAST_KEY + 1;  // NULL and the 100 keys
extern const Fm77avKeyRow kFm77avKeyTable[kFm77avKeyRowCount];
