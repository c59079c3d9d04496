#include "keyboard/untypable_characters.h"

#include "keyboard/kana_typing.h"
#include "text/line_ends.h"

namespace {

// "U+6F22", "U+00E9", "U+1F600": at least four upper-case hex digits.
std::string CodePointName(char32_t codePoint) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string digits;
    for (uint32_t rest = codePoint; rest != 0 || digits.size() < 4; rest >>= 4) {
        digits.insert(digits.begin(), kDigits[rest & 0xF]);
    }
    return "U+" + digits;
}

}  // namespace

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

std::string UntypableCharactersLine(const UntypableCharacters& found, bool asBlanks) {
    if (found.count == 0) {
        return "";
    }
    const bool one = found.count == 1;
    const char* outcome = asBlanks ? (one ? "it becomes a blank" : "they become blanks")
                                   : (one ? "it is skipped" : "they are skipped");
    return std::to_string(found.count) + " character" + (one ? "" : "s") + " cannot be typed" +
           (one ? ": " : ", the first ") + CodePointName(found.first) + " on line " +
           std::to_string(found.firstLine) + "; " + outcome + ".\n";
}
