/*
 * Decodes a text's bytes as UTF-8 if the whole of it is valid, otherwise all of it as Shift-JIS,
 * and hands the characters on in pieces. The check is a full pass before the first piece goes out,
 * so a bad byte near the end cannot leave a text decoded half one way and half the other.
 */
#include "keyboard/text_decoding.h"

#include "shift_jis.h"
#include "text/utf8.h"

namespace {

constexpr size_t kPieceCharacters = 16384;

bool IsUtf8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<uint8_t>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t codePoint = 0;
        const size_t length = DecodeUtf8At(bytes, i, codePoint);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

void DecodeTypingTextInPieces(const std::vector<uint8_t>& bytes,
                              const std::function<void(std::u32string_view)>& take) {
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!IsUtf8(view)) {
        DecodeShiftJisInPieces(bytes.data(), bytes.size(), take);
        return;
    }
    std::u32string piece(kPieceCharacters, U'\0');
    size_t count = 0;
    size_t i = 0;
    // A byte-order mark at the start is no character of the text.
    if (char32_t mark = 0; DecodeUtf8At(view, 0, mark) > 0 && mark == U'\uFEFF') {
        i = DecodeUtf8At(view, 0, mark);
    }
    while (i < view.size()) {
        char32_t codePoint = static_cast<uint8_t>(view[i]);
        if (codePoint < 0x80) {
            ++i;
        } else {
            // Cannot return 0 here, which would loop forever: IsUtf8 has stepped through these
            // same positions.
            i += DecodeUtf8At(view, i, codePoint);
        }
        piece[count++] = codePoint;
        if (count == kPieceCharacters) {
            take(std::u32string_view(piece.data(), count));
            count = 0;
        }
    }
    // Each view points into the one reused buffer, so `take` must copy what it keeps. Exactly
    // 16384 characters give a full piece, then an empty one.
    take(std::u32string_view(piece.data(), count));
}

std::u32string DecodeTypingText(const std::vector<uint8_t>& bytes) {
    std::u32string text;
    DecodeTypingTextInPieces(bytes, [&text](std::u32string_view piece) { text += piece; });
    return text;
}
