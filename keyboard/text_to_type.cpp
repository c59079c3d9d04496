#include "keyboard/text_to_type.h"

#include <utility>

#include "keyboard/text_decoding.h"
#include "keyboard/typing_normaliser.h"
#include "keyboard/typing_sources.h"
#include "keyboard/untypable_characters.h"

namespace {

constexpr char32_t kBlank = U' ';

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
                } else if (prepared.untypableAsBlanks) {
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
