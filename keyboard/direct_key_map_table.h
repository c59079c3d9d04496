// PC key to FM77AV key tables.
#pragma once

#include "keyboard/fm77av_keys.h"

struct KeyMapRow {
    int twKey;
    Fm77avKey key;
};

constexpr int kInitialDirectKeyMapRows = 95;
extern const KeyMapRow kInitialDirectKeyMap[kInitialDirectKeyMapRows];

constexpr int kSpecialKeyStrokeRows = 19;
extern const KeyMapRow kSpecialKeyStrokes[kSpecialKeyStrokeRows];
