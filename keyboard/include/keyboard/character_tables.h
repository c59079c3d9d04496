// Characters to FM77AV strokes, and romaji to kana strokes.
#pragma once

#include <cstdint>

#include "keyboard/fm77av_keys.h"

struct CharacterStroke {
    int32_t character;
    Fm77avKey code;
    int32_t shift;
};

struct RomajiStroke {
    Fm77avKey code;
    int32_t shift;
};

struct RomajiEntry {
    const char* romaji;  // "" when no row matched
    bool keepFinalLetter;
    RomajiStroke strokes[3];
};

// Tells of every character other than 0 (CharacterTranslated); code 0 when there is no stroke.
CharacterStroke StrokeForCharacter(uint8_t character);
RomajiEntry FindRomaji(const char* text);
