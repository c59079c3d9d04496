// A text to type, held in one byte a character: what is made ready to type holds only ASCII and
// the half-width katakana (U+FF61..U+FF9F), which the FM77AV's own codes 0xA1..0xDF stand for,
// so a text of many megabytes costs no more than its characters. A text with any other
// character (a caller's own, typed as it stands) is held as code points instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/line_ends.h"

class TypingCharacters {
  public:
    TypingCharacters() = default;
    // Any text, so that a caller may hand over code points as they are.
    TypingCharacters(std::u32string_view text) {  // NOLINT(google-explicit-constructor)
        reserve(text.size());
        for (const char32_t c : text) {
            push_back(c);
        }
    }
    TypingCharacters(const std::u32string& text)
        : TypingCharacters(std::u32string_view(text)) {}  // NOLINT
    TypingCharacters(const char32_t* text)
        : TypingCharacters(std::u32string_view(text)) {}  // NOLINT

    size_t size() const { return wide ? codePoints.size() : bytes.size(); }
    bool empty() const { return size() == 0; }
    char32_t operator[](size_t i) const { return wide ? codePoints[i] : Unpack(bytes[i]); }
    void reserve(size_t count) {
        if (!wide) {
            bytes.reserve(count);
        }
    }
    void push_back(char32_t c) {
        if (!wide && Fits(c)) {
            bytes.push_back(Pack(c));
            return;
        }
        PushWide(c);
    }
    // Characters all below 0x80, at once.
    void AppendAscii(const char32_t* first, size_t count) {
        if (wide) {
            codePoints.append(first, count);
            return;
        }
        const size_t at = bytes.size();
        bytes.resize(at + count);
        char* out = bytes.data() + at;
        for (size_t k = 0; k < count; ++k) {
            out[k] = static_cast<char>(first[k]);
        }
    }
    void append(size_t count, char32_t c) {
        for (size_t k = 0; k < count; ++k) {
            push_back(c);
        }
    }
    void clear() {
        bytes.clear();
        bytes.shrink_to_fit();
        codePoints.clear();
        codePoints.shrink_to_fit();
        wide = false;
    }
    // Whether the characters from `i` on begin with `prefix`.
    bool HasAt(size_t i, std::u32string_view prefix) const {
        if (i > size() || size() - i < prefix.size()) {
            return false;
        }
        for (size_t k = 0; k < prefix.size(); ++k) {
            if ((*this)[i + k] != prefix[k]) {
                return false;
            }
        }
        return true;
    }
    // Up to `count` characters from `i` on (fewer at the end), as code points.
    std::u32string Slice(size_t i, size_t count) const {
        std::u32string slice;
        for (size_t k = i; k < size() && k - i < count; ++k) {
            slice.push_back((*this)[k]);
        }
        return slice;
    }
    std::u32string ToU32String() const { return Slice(0, size()); }
    // Where the next line end at or after `from` begins, or size() when there is none.
    size_t NextLineEnd(size_t from) const {
        for (size_t i = from; i < size(); ++i) {
            if (!wide) {
                // Every line end begins with a control character: a quick look for the next.
                while (i < bytes.size() && static_cast<uint8_t>(bytes[i]) >= 0x20) {
                    ++i;
                }
            }
            if (LineEndAt(i) > 0) {
                return i;
            }
        }
        return size();
    }
    // The length of the line end at `i`, as LineEndLength reads one.
    size_t LineEndAt(size_t i) const {
        // Every line end begins with a control character: the rest need not be asked about.
        if (i >= size() || (*this)[i] >= 0x20) {
            return 0;
        }
        const char32_t pair[2] = {(*this)[i], i + 1 < size() ? (*this)[i + 1] : U'\0'};
        return LineEndLength(std::u32string_view(pair, i + 1 < size() ? 2 : 1), 0);
    }
    bool operator==(const TypingCharacters& other) const {
        if (size() != other.size()) {
            return false;
        }
        for (size_t i = 0; i < size(); ++i) {
            if ((*this)[i] != other[i]) {
                return false;
            }
        }
        return true;
    }

  private:
    static constexpr char32_t kFirstKana = U'\uFF61';
    static constexpr char32_t kLastKana = U'\uFF9F';
    static constexpr uint8_t kFirstKanaCode = 0xA1;

    static bool Fits(char32_t c) { return c < 0x80 || (c >= kFirstKana && c <= kLastKana); }
    static char Pack(char32_t c) {
        return static_cast<char>(c < 0x80 ? c : c - kFirstKana + kFirstKanaCode);
    }
    static char32_t Unpack(char byte) {
        const auto b = static_cast<uint8_t>(byte);
        return b < 0x80 ? b : kFirstKana + (b - kFirstKanaCode);
    }
    void PushWide(char32_t c) {
        Widen();
        codePoints.push_back(c);
    }
    void Widen() {
        if (wide) {
            return;
        }
        codePoints.reserve(bytes.size() + 1);
        for (const char byte : bytes) {
            codePoints.push_back(Unpack(byte));
        }
        bytes.clear();
        bytes.shrink_to_fit();
        wide = true;
    }

    std::string bytes;
    std::u32string codePoints;
    bool wide = false;
};
