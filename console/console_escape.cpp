/*
 * Walks the text one code point at a time and copies or escapes each as a whole, so a multi-byte
 * control code such as C2 9B comes out as "\xc2\x9b". The single-byte overload has no neighbours
 * to decode with, so it escapes every byte from 0x7F up.
 */
#include "console/console_escape.h"

#include "text/utf8.h"

namespace {

// C0, DEL and C1: a terminal acts on them (C1's CSI as well as ESC [), so none is shown as is.
bool IsControlCode(char32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

void AppendHex(std::string& text, uint8_t byte) {
    static const char kHex[] = "0123456789abcdef";
    text += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0x0F]};
}

}  // namespace

std::string EscapeForConsole(uint8_t byte) {
    if (byte >= 0x20 && byte < 0x7F) {
        return std::string(1, static_cast<char>(byte));
    }
    std::string escaped;
    AppendHex(escaped, byte);
    return escaped;
}

std::string EscapeForConsole(std::string_view bytes) {
    std::string escaped;
    escaped.reserve(bytes.size());
    size_t position = 0;
    while (position < bytes.size()) {
        char32_t codePoint = 0;
        size_t length = DecodeUtf8At(bytes, position, codePoint);
        const bool shown = length > 0 && !IsControlCode(codePoint);
        // A length of 0 means nothing decoded here: one byte is escaped and decoding resumes at
        // the next, so the loop always advances.
        length = length > 0 ? length : 1;
        for (size_t i = position; i < position + length; ++i) {
            if (shown) {
                escaped += bytes[i];
            } else {
                AppendHex(escaped, static_cast<uint8_t>(bytes[i]));
            }
        }
        position += length;
    }
    return escaped;
}
