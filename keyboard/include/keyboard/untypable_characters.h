// What in a normalised text the FM77AV cannot type (kanji, other scripts, undecodable bytes).
#pragma once

#include <cstdint>
#include <string_view>

// Not ASCII and not a half-width katakana. ASCII control characters are not counted: typing
// has always passed over them quietly.
bool IsUntypable(char32_t character);

struct UntypableCharacters {
    int64_t count = 0;
    char32_t first = 0;     // meaningful when count > 0
    int64_t firstLine = 0;  // from 1; CR, LF and CR LF each end a line
    bool operator==(const UntypableCharacters&) const = default;
};

UntypableCharacters FindUntypableCharacters(std::u32string_view normalised);
