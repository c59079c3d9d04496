// The console side of typing a text without the panel: where the typing stands, in words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "keyboard/typing_characters.h"

class TextProgress {
  public:
    // Lines end as automatic typing ends them: CR, LF, or CR LF as one.
    explicit TextProgress(const TypingCharacters& text);

    int32_t LineCount() const { return static_cast<int32_t>(lineStarts.size()); }
    // The line (from 1) that holds the character at `position`.
    int32_t LineAt(int64_t position) const;
    int64_t Characters() const { return length; }
    // How many tenths of the text lie before `position` (10 at its end, and for an empty text).
    int32_t TenthsDone(int64_t position) const;
    // "Line 3 of 12, 120 of 800 characters, 0:42 left", the time left at the pace so far.
    std::string Describe(int64_t position, int64_t elapsedMs) const;

  private:
    std::vector<int64_t> lineStarts;
    int64_t length = 0;
};

// "0:42", "12:05", "1:02:03".
std::string FormatDuration(int64_t milliseconds);
// "1 line", "0 lines", "12 lines": `count` and the noun, in the plural unless it is one.
std::string CountOf(int64_t count, const char* noun);
