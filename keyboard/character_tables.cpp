/*
 * Finds keystrokes for characters and romaji by walking fixed tables from the front, so the first
 * matching row wins. A miss returns a NULL_KEY stroke or an empty romaji entry.
 */
#include "keyboard/character_tables.h"

#include <cstring>

#include "character_table_data.h"
#include "events/event_channel.h"
#include "keyboard/keyboard_events.h"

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
    // The text must end here too: "ka" matches "KA" but not "KAN".
    return text[i] == '\0';
}

}  // namespace

CharacterStroke StrokeForCharacter(uint8_t character) {
    if (character != 0) {
        // Sent before the search, so a character without a row is told as well.
        EmitEvent<KeyboardEvent>(CharacterTranslated{character});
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
            // A row "ka" takes "ka" or "KA", but not the mixed "Ka".
            if (std::strcmp(row.romaji, text) == 0 || MatchesUpperCased(row.romaji, text)) {
                return row;
            }
        }
    }
    return RomajiEntry{"", false, {}};
}
