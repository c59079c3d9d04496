// Shift-JIS through iconv: glibc's converter knows CP932, Microsoft's Shift-JIS, in which 0x5C
// is the backslash that typing commands start with (plain SHIFT_JIS would make it a yen sign).
#include <errno.h>
#include <iconv.h>

#include <cstring>

#include "shift_jis.h"

namespace {

// glibc's wchar_t is UTF-32 in the host's order, its converters' own form: no second
// conversion after CP932's.
static_assert(sizeof(wchar_t) == sizeof(char32_t));

void AppendCodePoints(const char* bytes, size_t size, std::u32string& out) {
    const size_t count = size / sizeof(wchar_t);
    const size_t at = out.size();
    out.resize(at + count);
    std::memcpy(out.data() + at, bytes, count * sizeof(wchar_t));
}

}  // namespace

void DecodeShiftJisInPieces(const uint8_t* data, size_t size,
                            const std::function<void(std::u32string_view)>& take) {
    std::u32string piece;
    iconv_t converter = iconv_open("WCHAR_T", "CP932");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        // No CP932 here: ASCII still types, everything else is reported as not typable.
        for (size_t i = 0; i < size; ++i) {
            piece.push_back(data[i] < 0x80 ? data[i] : U'\uFFFD');
        }
        take(piece);
        return;
    }
    alignas(wchar_t) char buffer[65536];
    char* in = const_cast<char*>(reinterpret_cast<const char*>(data));
    size_t inLeft = size;
    while (inLeft > 0) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        const size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
        piece.clear();
        AppendCodePoints(buffer, sizeof buffer - outLeft, piece);
        if (result == static_cast<size_t>(-1) && errno != E2BIG) {
            // EILSEQ (no such character) or EINVAL (cut off at the end): mark and step over
            // the one byte, then start afresh.
            piece.push_back(U'\uFFFD');
            ++in;
            --inLeft;
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
        }
        take(piece);
    }
    iconv_close(converter);
}

std::u32string DecodeShiftJis(const uint8_t* data, size_t size) {
    std::u32string text;
    DecodeShiftJisInPieces(data, size, [&text](std::u32string_view piece) { text += piece; });
    return text;
}
