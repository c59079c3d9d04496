/*
 * Turns key codes into infrared patterns and names, and names back into codes, using one constant
 * table indexed by key code. Releases are not stored: each is computed from its press pattern by
 * rewriting eight characters. Codes outside the table give empty text.
 */
#include "keyboard/fm77av_keys.h"

#include <cstring>

#include "fm77av_key_table.h"
#include "irlink/ir_encoding.h"

namespace {

// Characters 5 to 12 of a pattern carry the press/release field.
constexpr size_t kFieldStart = 4;
constexpr size_t kFieldLength = 8;
// A release is the press with 96 taken from the field, modulo 256.
constexpr unsigned kReleaseOffset = 96;

bool IsKeyCode(Fm77avKey key) {
    return key >= 1 && key <= Fm77av::LAST_KEY;
}

}  // namespace

IrCodePattern PressPattern(Fm77avKey key) {
    if (!IsKeyCode(key)) {
        return {};
    }
    // Indexing by code is right only while row n of the table holds code n.
    return kFm77avKeyTable[key].pressPattern;
}

IrCodePattern ReleasePattern(Fm77avKey key) {
    IrCodePattern pattern = PressPattern(key);
    // Stops an empty press pattern here, before the loops below index into it.
    if (pattern.size() < kFieldStart + kFieldLength) {
        return {};
    }
    unsigned field = 0;
    for (size_t i = 0; i < kFieldLength; ++i) {
        field = (field << 1) | (pattern[kFieldStart + i] == '1' ? 1u : 0u);
    }
    // The mask wraps small fields: 100 becomes 4, but 10 becomes 170.
    field = (field - kReleaseOffset) & 0xFFu;
    for (size_t i = 0; i < kFieldLength; ++i) {
        const unsigned bit = (field >> (kFieldLength - 1 - i)) & 1u;
        pattern[kFieldStart + i] = bit != 0 ? '1' : '0';
    }
    return pattern;
}

IrCodePattern KeyPattern(bool press, Fm77avKey key) {
    return press ? PressPattern(key) : ReleasePattern(key);
}

IrCodePattern SamplerPattern(const IrCodePattern& pattern) {
    return SamplerForm(pattern);  // the link owns the encoders
}

Fm77avKey KeyFromName(const char* text) {
    if (text == nullptr) {
        return Fm77av::NULL_KEY;
    }
    for (const Fm77avKeyRow& row : kFm77avKeyTable) {
        const size_t length = std::strlen(row.name);
        // A text shorter than the name already differs at its closing zero, so text[length] is
        // read only within the text.
        if (std::strncmp(text, row.name, length) == 0 &&
            IsKeyNameTerminator(static_cast<unsigned char>(text[length]))) {
            return row.code;
        }
    }
    return Fm77av::NULL_KEY;
}

std::string KeyName(Fm77avKey key) {
    if (key < 0 || key > Fm77av::LAST_KEY) {
        return {};
    }
    return kFm77avKeyTable[key].name;
}
