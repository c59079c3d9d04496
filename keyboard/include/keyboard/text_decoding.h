// The bytes of a text file as Unicode code points, before it is normalised and typed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

constexpr char32_t kReplacementCharacter = U'\uFFFD';

// Valid UTF-8 is read as UTF-8, a leading byte-order mark dropped; anything else as Shift-JIS
// (CP932), whose single bytes 0xA1..0xDF are the FM77AV's own kana codes. Line ends (CR, LF,
// CR LF) and zero bytes come through as they are.
std::u32string DecodeTypingText(const std::vector<uint8_t>& bytes);
// The same, handed to `take` a piece at a time, so that no copy of the whole text is made.
void DecodeTypingTextInPieces(const std::vector<uint8_t>& bytes,
                              const std::function<void(std::u32string_view)>& take);
