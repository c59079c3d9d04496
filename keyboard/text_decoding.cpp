#include "keyboard/text_decoding.h"

#include "shift_jis.h"

namespace {

bool IsContinuation(uint8_t b) {
    return (b & 0xC0) == 0x80;
}

}  // namespace

bool DecodeUtf8(const uint8_t* data, size_t size, std::u32string& out) {
    out.clear();
    size_t i = 0;
    while (i < size) {
        const uint8_t b = data[i];
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        size_t length = 0;
        char32_t c = 0;
        char32_t smallest = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            c = b & 0x1F;
            smallest = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            c = b & 0x0F;
            smallest = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            c = b & 0x07;
            smallest = 0x10000;
        } else {
            return false;  // a continuation byte out of place, C0, C1 or F5..FF
        }
        if (size - i < length) {
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            if (!IsContinuation(data[i + k])) {
                return false;
            }
            c = (c << 6) | (data[i + k] & 0x3F);
        }
        if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            return false;
        }
        out.push_back(c);
        i += length;
    }
    return true;
}

std::u32string DecodeTypingText(const std::vector<uint8_t>& bytes) {
    std::u32string text;
    if (DecodeUtf8(bytes.data(), bytes.size(), text)) {
        if (!text.empty() && text.front() == U'\uFEFF') {
            text.erase(0, 1);
        }
        return text;
    }
    return DecodeShiftJis(bytes.data(), bytes.size());
}
