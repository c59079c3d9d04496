/*
 * Converts between wide strings and UTF-8 and opens, stats and names files by UTF-8 paths. On
 * Windows each call passes its path through WideFromUtf8 to reach the wide C runtime functions,
 * and paths come back through Utf8FromWide; elsewhere the bytes go straight to the POSIX calls.
 * Malformed text never stops a conversion: it turns into U+FFFD, so two different malformed names
 * can convert to the same result.
 */
#include "text/utf8_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "text/utf8.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Expects a code point already checked by the caller, since surrogates and values above 0x10FFFF
// would be encoded as they come. U+20AC takes the three-byte branch: 0xE0|0x2, 0x80|0x02,
// 0x80|0x2C, giving E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

std::string Utf8FromWide(std::wstring_view wide) {
    std::string out;
    // A lower bound only: non-ASCII text needs more bytes than units, and the string then grows.
    out.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        char32_t c = static_cast<char32_t>(wide[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            if (IsHighSurrogate(c) && i + 1 < wide.size() &&
                IsLowSurrogate(static_cast<char32_t>(wide[i + 1]))) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra ++i consumes
                // the low half, which would otherwise be seen again as a lone surrogate.
                c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(wide[i + 1]) - 0xDC00);
                ++i;
            } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
                c = kReplacement;
            }
        }
        // Needed where wchar_t is 32 bits wide: surrogates are never paired there, and a negative
        // wchar_t becomes a huge char32_t that lands here too.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::wstring WideFromUtf8(std::string_view utf8) {
    std::wstring out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t c = kReplacement;
        const size_t length = DecodeUtf8At(utf8, i, c);
        // A length of 0 means nothing could be decoded at i. Stepping one byte keeps the loop
        // moving and yields one U+FFFD for that byte.
        i += length == 0 ? 1 : length;
        if (length == 0) {
            c = kReplacement;
        }
        if (sizeof(wchar_t) == 2 && c >= 0x10000) {
            // The reverse of the pairing in Utf8FromWide: 0x1F600 - 0x10000 = 0xF600, whose upper
            // bits 0x3D give D83D and lower ten bits 0x200 give DE00.
            out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<wchar_t>(c);
        }
    }
    return out;
}

#ifdef _WIN32

std::filesystem::path PathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(WideFromUtf8(utf8));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
    return Utf8FromWide(path.native());
}

int OpenUtf8Path(const std::string& path, int flags, int mode) {
    return _wopen(WideFromUtf8(path).c_str(), flags, mode);
}

// The two fields callers read; the wide call fills a structure of its own.
int StatUtf8Path(const std::string& path, struct stat& info) {
    struct _stat64 wide {};
    if (_wstat64(WideFromUtf8(path).c_str(), &wide) != 0) {
        return -1;
    }
    // Reached only on success, so a failed call leaves the caller's structure untouched.
    info = {};
    info.st_mode = wide.st_mode;
    info.st_size = static_cast<decltype(info.st_size)>(wide.st_size);
    return 0;
}

std::FILE* OpenUtf8File(const std::string& path, const char* mode) {
    return _wfopen(WideFromUtf8(path).c_str(), WideFromUtf8(mode).c_str());
}

#else

// Linux names are bytes: taken and given back as they are.
std::filesystem::path PathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(std::string(utf8));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
    return path.native();
}

int OpenUtf8Path(const std::string& path, int flags, int mode) {
    return open(path.c_str(), flags, mode);
}

int StatUtf8Path(const std::string& path, struct stat& info) {
    return stat(path.c_str(), &info);
}

std::FILE* OpenUtf8File(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

#endif
