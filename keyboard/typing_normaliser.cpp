#include "keyboard/typing_normaliser.h"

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

}  // namespace

std::u32string NormaliseForTyping(std::u32string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c < 0x80) {  // most of any text, and never changed
            out.push_back(c);
            continue;
        }
        if (c >= kFirstFullWidthAscii && c <= kLastFullWidthAscii) {
            out.push_back(c - kFullWidthAsciiOffset);
            continue;
        }
        // A hiragana is its katakana to the FM77AV; one without a half-width form (ゐ, ゑ)
        // stays as written, so that it is reported as written.
        const bool hiragana = c >= kFirstHiragana && c <= kLastHiragana;
        const char32_t katakana = hiragana ? c + kHiraganaToKatakana : c;
        const HalfWidthForm* form = nullptr;
        for (const HalfWidthForm& row : kHalfWidthTable) {
            if (row.fullWidth == katakana) {
                form = &row;
                break;
            }
        }
        if (form != nullptr) {
            out += form->halfWidth;
        } else {
            out.push_back(c);
        }
    }
    return out;
}
