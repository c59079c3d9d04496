#include "keyboard/text_to_type.h"

#include <string>
#include <string_view>
#include <utility>

#include "keyboard/fm77av_keys.h"
#include "keyboard/text_decoding.h"
#include "keyboard/typing_normaliser.h"
#include "keyboard/typing_sources.h"
#include "keyboard/untypable_characters.h"

namespace {

constexpr char32_t kBlank = U' ';
constexpr std::u32string_view kCommandPrefix = U"\\\\\\";
// No key's name is longer: a longer run of name characters names no key.
constexpr size_t kLongestKeyName = 32;

bool IsNameCharacter(char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') ||
           c == U'_';
}

// Whether `text` ends in three backslashes and the name of a key.
bool EndsInKeyCommand(const TypingCharacters& text) {
    size_t start = text.size();
    while (start > 0 && text.size() - start <= kLongestKeyName &&
           IsNameCharacter(text[start - 1])) {
        --start;
    }
    if (start == text.size() || start < kCommandPrefix.size() ||
        !text.HasAt(start - kCommandPrefix.size(), kCommandPrefix)) {
        return false;
    }
    std::string name;
    for (size_t i = start; i < text.size(); ++i) {
        name += static_cast<char>(text[i]);
    }
    return KeyFromName(name.c_str()) != Fm77av::NULL_KEY;
}

// Normalised, counted and filtered a piece at a time as the text is decoded: only the result is
// ever held whole, in one byte a character.
class Preparation {
  public:
    Preparation(bool asBlanks, size_t expectedCharacters) {
        prepared.untypableAsBlanks = asBlanks;
        prepared.text.reserve(expectedCharacters + 1);
    }
    void Take(std::u32string_view decoded) {
        for (size_t i = 0; i < decoded.size(); ++i) {
            const char32_t c = decoded[i];
            if (c < 0x80) {
                // ASCII, most of any text, is never changed and always typable: a run at once.
                size_t end = i;
                while (end < decoded.size() && decoded[end] < 0x80) {
                    untypable.Take(decoded[end]);
                    ++end;
                }
                prepared.text.AppendAscii(decoded.data() + i, end - i);
                i = end - 1;
                continue;
            }
            char32_t normalised[2];
            const size_t count = NormaliseCharacter(c, normalised);
            for (size_t k = 0; k < count; ++k) {
                const char32_t n = normalised[k];
                if (n < 0x80) {  // full-width ASCII made ASCII
                    untypable.Take(n);
                    prepared.text.push_back(n);
                    continue;
                }
                const bool untypableCharacter = IsUntypable(n);
                untypable.TakeNonAscii(n, untypableCharacter);
                if (!untypableCharacter) {
                    prepared.text.push_back(n);
                    continue;
                }
                // A character that cannot be typed ends a key's name, from every source.
                std::vector<size_t>& ends = prepared.keyNameEnds;
                if ((ends.empty() || ends.back() != prepared.text.size()) &&
                    EndsInKeyCommand(prepared.text)) {
                    ends.push_back(prepared.text.size());
                }
                if (prepared.untypableAsBlanks) {
                    prepared.text.append(n > 0xFFFF ? 2 : 1, kBlank);
                }
            }
        }
    }
    TextToType Finish() {
        prepared.untypable = untypable.Found();
        return std::move(prepared);
    }

  private:
    TextToType prepared;
    UntypableCounter untypable;
};

}  // namespace

TextToType FileTextToType(const std::vector<uint8_t>& bytes) {
    Preparation preparation(false, bytes.size());
    DecodeTypingTextInPieces(
        bytes, [&preparation](std::u32string_view piece) { preparation.Take(piece); });
    return preparation.Finish();
}

TextToType ClipboardTextToType(const std::string& utf8) {
    const std::u32string decoded = DecodeClipboardText(utf8);
    Preparation preparation(true, decoded.size());
    preparation.Take(decoded);
    TextToType prepared = preparation.Finish();
    prepared.text.push_back(U'\0');
    return prepared;
}
