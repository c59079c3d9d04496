// The full-width kana and signs that have a half-width form, searched by typing_normaliser.cpp.
#pragma once

struct HalfWidthForm {
    char32_t fullWidth;
    const char32_t* halfWidth;  // one letter, or a letter and its voiced or semi-voiced mark
};

constexpr int kHalfWidthTableRows = 97;
extern const HalfWidthForm kHalfWidthTable[kHalfWidthTableRows];
