#include "keyboard/character_tables.h"

#include <cstdio>
#include <cstring>

#include "character_table_data.h"
#include "console/console.h"
#include "console/console_escape.h"

namespace {

// The romaji with a..z turned into A..Z equals the text.
bool MatchesUpperCased(const char* romaji, const char* text) {
    size_t i = 0;
    for (; romaji[i] != '\0'; ++i) {
        char c = romaji[i];
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        if (text[i] != c) {
            return false;
        }
    }
    return text[i] == '\0';
}

}  // namespace

CharacterStroke StrokeForCharacter(uint8_t character) {
    if (character != 0) {
        // The character may come from a file or the clipboard: no control byte reaches the
        // terminal.
        TrafficPrintf("Translateing: %s\n", EscapeForConsole(character).c_str());
        std::fflush(stdout);
    }
    for (const CharacterStroke& row : kCharacterTable) {
        if (row.character == character) {
            return row;
        }
    }
    return CharacterStroke{character, Fm77av::NULL_KEY, 0};
}

RomajiEntry FindRomaji(const char* text) {
    if (text != nullptr) {
        for (const RomajiEntry& row : kRomajiTable) {
            if (std::strcmp(row.romaji, text) == 0 || MatchesUpperCased(row.romaji, text)) {
                return row;
            }
        }
    }
    return RomajiEntry{"", false, {}};
}
