// PC key to FM77AV key tables.
#pragma once

#include "keyboard/fm77av_keys.h"

struct KeyMapRow {
    int twKey;
    Fm77avKey key;
};

// Each count must match its table's rows: surplus initializers fail to compile, missing ones
// become zeroed rows.
constexpr int kInitialDirectKeyMapRows = 98;
extern const KeyMapRow kInitialDirectKeyMap[kInitialDirectKeyMapRows];

constexpr int kSpecialKeyStrokeRows = 20;
extern const KeyMapRow kSpecialKeyStrokes[kSpecialKeyStrokeRows];
