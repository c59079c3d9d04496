/*
 * Looks at one character, and at the next only after a CR, so LF CR comes out as two line ends.
 */
#include "text/line_ends.h"

namespace {

constexpr char32_t kCarriageReturn = 13;
constexpr char32_t kLineFeed = 10;

}  // namespace

size_t LineEndLength(std::u32string_view text, size_t position) {
    if (position >= text.size()) {
        return 0;
    }
    if (text[position] == kLineFeed) {
        return 1;
    }
    if (text[position] != kCarriageReturn) {
        return 0;
    }
    return position + 1 < text.size() && text[position + 1] == kLineFeed ? 2 : 1;
}
