// Shift-JIS through Windows' own converter for code page 932. MultiByteToWideChar either
// refuses a whole text with one bad byte (MB_ERR_INVALID_CHARS) or replaces bad bytes with a
// character of its choosing, so the text goes through one character (one or two bytes) at a
// time and only a bad character becomes U+FFFD.
#include <windows.h>

#include "shift_jis.h"

namespace {

constexpr UINT kCodePage932 = 932;

// The one UTF-16 unit of a CP932 character of `length` bytes, or 0 when it is none.
wchar_t ConvertOne(const uint8_t* bytes, int length) {
    wchar_t unit[2] = {0, 0};
    const int units = MultiByteToWideChar(kCodePage932, MB_ERR_INVALID_CHARS,
                                          reinterpret_cast<const char*>(bytes), length, unit, 2);
    return units == 1 ? unit[0] : 0;
}

}  // namespace

std::u32string DecodeShiftJis(const uint8_t* data, size_t size) {
    std::u32string text;
    DecodeShiftJisInPieces(data, size, [&text](std::u32string_view piece) { text += piece; });
    return text;
}

void DecodeShiftJisInPieces(const uint8_t* data, size_t size,
                            const std::function<void(std::u32string_view)>& take) {
    constexpr size_t kPiece = 16384;
    std::u32string text;
    size_t i = 0;
    while (i < size) {
        if (text.size() >= kPiece) {
            take(text);
            text.clear();
        }
        if (data[i] == 0) {  // MultiByteToWideChar gives 0 for a zero byte too
            text.push_back(0);
            ++i;
            continue;
        }
        const bool lead = IsDBCSLeadByteEx(kCodePage932, data[i]) != 0;
        if (lead && i + 1 < size) {
            const wchar_t unit = ConvertOne(data + i, 2);
            if (unit != 0) {
                text.push_back(unit);
                i += 2;
                continue;
            }
        } else if (!lead) {
            const wchar_t unit = ConvertOne(data + i, 1);
            if (unit != 0) {
                text.push_back(unit);
                ++i;
                continue;
            }
        }
        text.push_back(U'\uFFFD');
        ++i;
    }
    take(text);
}
