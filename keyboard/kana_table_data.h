// The kana table, searched by kana_strokes.cpp.
#pragma once

#include "keyboard/character_tables.h"

// Every JIS X 0201 katakana character, U+FF61 to U+FF9F (the FM77AV's own codes 0xA1 to 0xDF).
constexpr int kKanaTableRows = 63;
extern const CharacterStroke kKanaTable[kKanaTableRows];
