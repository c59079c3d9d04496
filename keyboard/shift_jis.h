// Shift-JIS (CP932) through the platform's own converter, so that we keep no table of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Each byte sequence that is no CP932 character becomes one U+FFFD and decoding goes on
// after its first byte, so a damaged file still types what it can.
std::u32string DecodeShiftJis(const uint8_t* data, size_t size);
// The same, handed to `take` a piece at a time as it is decoded.
void DecodeShiftJisInPieces(const uint8_t* data, size_t size,
                            const std::function<void(std::u32string_view)>& take);
