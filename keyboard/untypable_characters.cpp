#include "keyboard/untypable_characters.h"

#include "keyboard/kana_typing.h"
#include "text/line_ends.h"

bool IsUntypable(char32_t character) {
    return character >= 0x80 && !IsHalfWidthKana(character);
}

void UntypableCounter::TakeOther(char32_t c) {
    // Every line end begins with a control character.
    if (c >= 0x20) {
        previous = c;
        if (IsUntypable(c)) {
            Count(c);
        }
        return;
    }
    const char32_t pair[2] = {previous, c};
    // The second half of a line end that began with the character before.
    const bool endsPrevious = previous != 0 && LineEndLength(std::u32string_view(pair, 2), 0) == 2;
    previous = endsPrevious ? 0 : c;
    if (endsPrevious) {
        return;
    }
    if (LineEndLength(std::u32string_view(&c, 1), 0) > 0) {
        ++line;
    } else if (IsUntypable(c)) {
        Count(c);
    }
}

UntypableCharacters FindUntypableCharacters(std::u32string_view normalised) {
    UntypableCounter counter;
    for (const char32_t c : normalised) {
        counter.Take(c);
    }
    return counter.Found();
}
