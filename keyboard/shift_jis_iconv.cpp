// Shift-JIS through iconv: glibc's converter knows CP932, Microsoft's Shift-JIS, in which 0x5C
// is the backslash that typing commands start with (plain SHIFT_JIS would make it a yen sign).
#include <errno.h>
#include <iconv.h>

#include "shift_jis.h"

namespace {

// Little-endian UTF-32, assembled by hand so the host's byte order does not matter.
void AppendUtf32Le(const char* bytes, size_t size, std::u32string& out) {
    for (size_t i = 0; i + 4 <= size; i += 4) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes + i);
        out.push_back(static_cast<char32_t>(b[0]) | static_cast<char32_t>(b[1]) << 8 |
                      static_cast<char32_t>(b[2]) << 16 | static_cast<char32_t>(b[3]) << 24);
    }
}

}  // namespace

std::u32string DecodeShiftJis(const uint8_t* data, size_t size) {
    std::u32string text;
    iconv_t converter = iconv_open("UTF-32LE", "CP932");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        // No CP932 here: ASCII still types, everything else is reported as not typable.
        for (size_t i = 0; i < size; ++i) {
            text.push_back(data[i] < 0x80 ? data[i] : U'\uFFFD');
        }
        return text;
    }
    char buffer[4096];
    char* in = const_cast<char*>(reinterpret_cast<const char*>(data));
    size_t inLeft = size;
    while (inLeft > 0) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        const size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
        AppendUtf32Le(buffer, sizeof buffer - outLeft, text);
        if (result == static_cast<size_t>(-1) && errno != E2BIG) {
            // EILSEQ (no such character) or EINVAL (cut off at the end): mark and step over
            // the one byte, then start afresh.
            text.push_back(U'\uFFFD');
            ++in;
            --inLeft;
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(converter);
    return text;
}
