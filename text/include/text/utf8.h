// UTF-8, read strictly: every code point has one form only. Overlong forms, surrogates
// (U+D800..U+DFFF), values above U+10FFFF, sequences cut short and continuation bytes out of
// place are no character; what becomes of them is the caller's to decide.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Length (1 to 4) of the sequence that begins at bytes[position], with the code point it
// encodes in `codePoint`; 0, `codePoint` untouched, when the bytes there begin no valid
// sequence or `position` is at the end.
size_t DecodeUtf8At(std::string_view bytes, size_t position, char32_t& codePoint);

// A whole text as code points; false when any of it is not valid UTF-8, `out` then holding
// the code points before the first bad sequence.
bool DecodeUtf8(std::string_view bytes, std::u32string& out);
