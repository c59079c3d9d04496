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

// The same, for a normalised text taken one character at a time as it is made.
class UntypableCounter {
  public:
    void Take(char32_t c) {
        // Printable ASCII, most of any text: neither a line end nor untypable.
        if (c >= 0x20 && c < 0x7F) {
            previous = c;
            return;
        }
        TakeOther(c);
    }
    // A character at or above 0x80, whose typability the caller has found already.
    void TakeNonAscii(char32_t c, bool untypable) {
        previous = c;
        if (untypable) {
            Count(c);
        }
    }
    void Count(char32_t c) {
        if (found.count == 0) {
            found.first = c;
            found.firstLine = line;
        }
        ++found.count;
    }
    const UntypableCharacters& Found() const { return found; }

  private:
    void TakeOther(char32_t c);
    UntypableCharacters found;
    int64_t line = 1;
    char32_t previous = 0;
};
