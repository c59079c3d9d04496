// Text reduced to what the FM77AV can type: ASCII and half-width katakana.
#pragma once

#include <string>
#include <string_view>

// Hiragana become katakana; full-width katakana become half-width letters (a voiced or
// semi-voiced kana its letter and ﾞ or ﾟ, the small ヮヵヶ their full-size letters); full-width
// ASCII U+FF01..U+FF5E becomes ASCII, the ideographic space a space, and the full-width
// 、。「」・ー and the voiced marks their half-width signs. Everything else, line ends
// included, is kept as it is: a character the FM77AV cannot type stays for the caller to skip
// or blank and to report.
std::u32string NormaliseForTyping(std::u32string_view text);
// The same for one character: its normalised form (one character, or a kana letter and its
// voiced or semi-voiced mark) in `out`, and how many characters that is.
size_t NormaliseCharacter(char32_t c, char32_t (&out)[2]);
