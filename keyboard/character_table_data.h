// The character and romaji tables, searched by character_tables.cpp.
#pragma once

#include "keyboard/character_tables.h"

constexpr int kCharacterTableRows = 96;
extern const CharacterStroke kCharacterTable[kCharacterTableRows];

constexpr int kRomajiTableRows = 202;
extern const RomajiEntry kRomajiTable[kRomajiTableRows];
