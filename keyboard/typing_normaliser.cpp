#include "keyboard/typing_normaliser.h"

#include <vector>

#include "half_width_table_data.h"

namespace {

// Hiragana ぁ..ゖ sit 0x60 below their katakana ァ..ヶ.
constexpr char32_t kFirstHiragana = U'\u3041';
constexpr char32_t kLastHiragana = U'\u3096';
constexpr char32_t kHiraganaToKatakana = 0x60;

// Full-width ASCII ！..～ sits 0xFEE0 above ASCII ! .. ~.
constexpr char32_t kFirstFullWidthAscii = U'\uFF01';
constexpr char32_t kLastFullWidthAscii = U'\uFF5E';
constexpr char32_t kFullWidthAsciiOffset = 0xFEE0;

// The table's rows by full-width character, over the span its characters cover: a Japanese
// text is mostly kana and kanji, looked up once each.
struct TableIndex {
    char32_t first = 0;
    std::vector<const HalfWidthForm*> rows;

    TableIndex() {
        first = kHalfWidthTable[0].fullWidth;
        char32_t last = first;
        for (const HalfWidthForm& row : kHalfWidthTable) {
            first = row.fullWidth < first ? row.fullWidth : first;
            last = row.fullWidth > last ? row.fullWidth : last;
        }
        rows.assign(last - first + 1, nullptr);
        // The first row of a character wins, as a search from the top would find it.
        for (const HalfWidthForm& row : kHalfWidthTable) {
            if (rows[row.fullWidth - first] == nullptr) {
                rows[row.fullWidth - first] = &row;
            }
        }
    }
    const HalfWidthForm* Find(char32_t c) const {
        return c >= first && c - first < rows.size() ? rows[c - first] : nullptr;
    }
};

const TableIndex kIndex;

}  // namespace

size_t NormaliseCharacter(char32_t c, char32_t (&out)[2]) {
    out[0] = c;
    if (c < 0x80) {  // most of any text, and never changed
        return 1;
    }
    if (c >= kFirstFullWidthAscii && c <= kLastFullWidthAscii) {
        out[0] = c - kFullWidthAsciiOffset;
        return 1;
    }
    // A hiragana is its katakana to the FM77AV; one without a half-width form (ゐ, ゑ)
    // stays as written, so that it is reported as written.
    const bool hiragana = c >= kFirstHiragana && c <= kLastHiragana;
    const char32_t katakana = hiragana ? c + kHiraganaToKatakana : c;
    const HalfWidthForm* form = kIndex.Find(katakana);
    if (form == nullptr) {
        return 1;
    }
    out[0] = form->halfWidth[0];
    if (form->halfWidth[1] == 0) {
        return 1;
    }
    out[1] = form->halfWidth[1];
    return 2;
}

std::u32string NormaliseForTyping(std::u32string_view text) {
    std::u32string out;
    out.reserve(text.size());
    char32_t form[2];
    for (const char32_t c : text) {
        out.append(form, NormaliseCharacter(c, form));
    }
    return out;
}
