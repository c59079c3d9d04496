/*
 * Decodes one sequence at a time: the lead byte fixes the length and the smallest value allowed,
 * each continuation byte adds six bits, and the range checks come last. The whole-text decoder
 * steps on by the lengths returned and stops at the first zero.
 */
#include "text/utf8.h"

#include <cstdint>

namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;

bool IsContinuation(uint8_t b) {
    return (b & 0xC0u) == 0x80u;
}

}  // namespace

size_t DecodeUtf8At(std::string_view bytes, size_t position, char32_t& codePoint) {
    if (position >= bytes.size()) {
        return 0;
    }
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(bytes[k]); };
    const uint8_t lead = byte(position);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    // C0 and C1 could only begin overlong forms, F5..FF only values above U+10FFFF; 80..BF
    // continue a sequence and begin none.
    size_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
        smallest = 0x10000;
    } else {
        return 0;
    }
    // The subtraction cannot wrap, as position is below the size by now; the loop below relies on
    // this check to stay within the bytes.
    if (bytes.size() - position < length) {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        if (!IsContinuation(byte(position + k))) {
            return 0;
        }
        value = (value << 6) | (byte(position + k) & 0x3Fu);
    }
    // E0 80 80 passes the byte checks but gives 0, under 0x800, so it is refused as overlong; ED
    // A0 80 gives 0xD800, a surrogate; F4 90 80 80 gives 0x110000.
    if (value < smallest || value > kLastCodePoint ||
        (value >= kFirstSurrogate && value <= kLastSurrogate)) {
        return 0;
    }
    codePoint = value;
    return length;
}

bool DecodeUtf8(std::string_view bytes, std::u32string& out) {
    out.clear();
    size_t i = 0;
    while (i < bytes.size()) {
        char32_t codePoint = 0;
        const size_t length = DecodeUtf8At(bytes, i, codePoint);
        if (length == 0) {
            return false;
        }
        out.push_back(codePoint);
        i += length;
    }
    return true;
}
