/*
 * Turns file bytes or clipboard text into normalised text to type, along with a report of what
 * cannot be typed. Both go through Prepare, which drops untypable characters from a file but puts
 * blanks in their place for the clipboard.
 */
#include "keyboard/text_to_type.h"

#include "keyboard/text_decoding.h"
#include "keyboard/typing_normaliser.h"
#include "keyboard/typing_sources.h"
#include "keyboard/untypable_characters.h"

namespace {

constexpr char32_t kBlank = U' ';

TextToType Prepare(std::u32string_view decoded, bool asBlanks) {
    TextToType prepared;
    const std::u32string normalised = NormaliseForTyping(decoded);
    // Must look at the text before the loop drops or blanks these characters.
    prepared.untypable = FindUntypableCharacters(normalised);
    prepared.untypableAsBlanks = asBlanks;
    prepared.text.reserve(normalised.size() + 1);
    for (const char32_t c : normalised) {
        if (!IsUntypable(c)) {
            prepared.text.push_back(c);
        } else if (asBlanks) {
            // One blank per UTF-16 unit: U+1F600 gives two.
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
