// Typed characters to FM77AV strokes: through the character table, and in RKANA mode letters
// composed into kana through the romaji table.
#include <cstring>

#include "app/keyboard_emulator_app.h"
#include "keyboard/character_tables.h"

namespace {

constexpr int32_t kTranslationMode = 1;
constexpr int32_t kRkanaMode = 3;
constexpr int32_t kRomajiCapacity = 3;

bool IsLetter(uint8_t ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

}  // namespace

void KeyboardEmulatorApp::OnCharacter(uint8_t ch) {
    if (paused) {
        return;
    }
    if (translationMode != kTranslationMode && translationMode != kRkanaMode) {
        return;
    }
    if (translationMode == kTranslationMode || !IsLetter(ch)) {
        const CharacterStroke stroke = StrokeForCharacter(ch);
        if (stroke.code != Fm77av::NULL_KEY) {
            keyScheduler.TypeKey(stroke.code, stroke.shift != 0, false, false);
        }
        return;
    }

    const char letter = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    if (romajiLength < 0 || romajiLength >= kRomajiCapacity) {
        romajiLength = 0;
    }
    romajiBuffer[romajiLength++] = letter;
    romajiBuffer[romajiLength] = '\0';

    const RomajiEntry row = FindRomaji(romajiBuffer);
    if (row.strokes[0].code != Fm77av::NULL_KEY) {
        for (const RomajiStroke& stroke : row.strokes) {
            if (stroke.code != Fm77av::NULL_KEY) {
                keyScheduler.TypeKey(stroke.code, stroke.shift != 0, false, false);
            }
        }
        // A small tsu or a syllabic n: the letter that made it also starts the next syllable.
        romajiLength = row.keepFinalLetter ? 1 : 0;
        romajiBuffer[0] = row.keepFinalLetter ? letter : '\0';
        romajiBuffer[romajiLength] = '\0';
    }
    // Three letters that match nothing can never match: drop them.
    if (romajiLength >= kRomajiCapacity) {
        romajiLength = 0;
        romajiBuffer[0] = '\0';
    }
}

std::string KeyboardEmulatorApp::GetRomajiText() const {
    return std::string(romajiBuffer, strnlen(romajiBuffer, sizeof romajiBuffer));
}
