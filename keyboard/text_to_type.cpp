#include "keyboard/text_to_type.h"

#include <string>
#include <string_view>

#include "keyboard/fm77av_keys.h"
#include "keyboard/text_decoding.h"
#include "keyboard/typing_normaliser.h"
#include "keyboard/typing_sources.h"
#include "keyboard/untypable_characters.h"

namespace {

constexpr char32_t kBlank = U' ';
constexpr std::u32string_view kCommandPrefix = U"\\\\\\";

bool IsNameCharacter(char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') ||
           c == U'_';
}

// Whether `text` ends in three backslashes and the name of a key.
bool EndsInKeyCommand(std::u32string_view text) {
    size_t start = text.size();
    while (start > 0 && IsNameCharacter(text[start - 1])) {
        --start;
    }
    if (start == text.size() || start < kCommandPrefix.size() ||
        text.substr(start - kCommandPrefix.size(), kCommandPrefix.size()) != kCommandPrefix) {
        return false;
    }
    const std::u32string_view name = text.substr(start);
    return KeyFromName(std::string(name.begin(), name.end()).c_str()) != Fm77av::NULL_KEY;
}

TextToType Prepare(std::u32string_view decoded, bool asBlanks) {
    TextToType prepared;
    const std::u32string normalised = NormaliseForTyping(decoded);
    prepared.untypable = FindUntypableCharacters(normalised);
    prepared.untypableAsBlanks = asBlanks;
    prepared.text.reserve(normalised.size() + 1);
    for (const char32_t c : normalised) {
        if (!IsUntypable(c)) {
            prepared.text.push_back(c);
            continue;
        }
        std::vector<size_t>& ends = prepared.keyNameEnds;
        if ((ends.empty() || ends.back() != prepared.text.size()) &&
            EndsInKeyCommand(prepared.text)) {
            ends.push_back(prepared.text.size());
        }
        if (asBlanks) {
            prepared.text.append(c > 0xFFFF ? 2 : 1, kBlank);
        }
    }
    return prepared;
}

}  // namespace

TextToType FileTextToType(const std::vector<uint8_t>& bytes) {
    return Prepare(DecodeTypingText(bytes), false);
}

TextToType ClipboardTextToType(const std::string& utf8) {
    TextToType prepared = Prepare(DecodeClipboardText(utf8), true);
    prepared.text.push_back(U'\0');
    return prepared;
}
