// The rows of the key map (window/ only): which key code each TwKey has. The codes are USB HID
// keyboard usages, the numbers of SDL's scancodes.
#pragma once

#include <span>

enum TwKeyMapWay {
    kBothWays,   // the key's own code
    kKeyToCode,  // the code the key is looked up by, which reports another key
    kCodeToKey,  // a further code that reports the key
};

struct TwKeyMapRow {
    int twKey;
    int scancode;
    TwKeyMapWay way;
};

extern const std::span<const TwKeyMapRow> kTwKeyMapRows;
