/*
 * Tries UTF-8 first, since Shift-JIS text rarely passes as valid UTF-8, then falls back to
 * Shift-JIS.
 */
#include "keyboard/text_decoding.h"

#include "shift_jis.h"
#include "text/utf8.h"

std::u32string DecodeTypingText(const std::vector<uint8_t>& bytes) {
    std::u32string text;
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (DecodeUtf8(view, text)) {
        // U+FEFF in front is the byte order mark, not text.
        if (!text.empty() && text.front() == U'\uFEFF') {
            text.erase(0, 1);
        }
        return text;
    }
    return DecodeShiftJis(bytes.data(), bytes.size());
}
