/*
 * Picks out the characters of normalised text that have no key stroke, and reports their number
 * and the first one with its line, counted from 1.
 */
#include "keyboard/untypable_characters.h"

#include "keyboard/kana_typing.h"
#include "text/line_ends.h"

bool IsUntypable(char32_t character) {
    return character >= 0x80 && !IsHalfWidthKana(character);
}

UntypableCharacters FindUntypableCharacters(std::u32string_view normalised) {
    UntypableCharacters found;
    int64_t line = 1;
    for (size_t i = 0; i < normalised.size(); ++i) {
        const char32_t c = normalised[i];
        const size_t lineEnd = LineEndLength(normalised, i);
        if (lineEnd > 0) {
            ++line;
            // The loop's own ++i takes the last step: a line end of length 2 at i = 5 resumes at 7
            // and counts once.
            i += lineEnd - 1;
        } else if (IsUntypable(c)) {
            if (found.count == 0) {
                found.first = c;
                found.firstLine = line;
            }
            ++found.count;
        }
    }
    return found;
}
