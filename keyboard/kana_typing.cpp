/*
 * Finds the key and Shift state for each character of normalised text and decides when the KANA
 * lock must turn. Kana and other characters have separate tables, and the kana table also tells
 * which other strokes need the lock off. PlanKanaTyping tracks the lock from stroke to stroke, so
 * its starting value must match the real lock.
 */
#include "keyboard/kana_typing.h"

#include "character_table_data.h"
#include "kana_table_data.h"
#include "text/line_ends.h"

namespace {

// The character table without StrokeForCharacter's CharacterTranslated: planning is not typing.
CharacterStroke AsciiStroke(char32_t character) {
    for (const CharacterStroke& row : kCharacterTable) {
        if (static_cast<char32_t>(row.character) == character) {
            return row;
        }
    }
    return CharacterStroke{static_cast<int32_t>(character), Fm77av::NULL_KEY, 0};
}

}  // namespace

bool IsHalfWidthKana(char32_t character) {
    return character >= kFirstHalfWidthKana && character <= kLastHalfWidthKana;
}

CharacterStroke StrokeForKana(char32_t character) {
    for (const CharacterStroke& row : kKanaTable) {
        if (static_cast<char32_t>(row.character) == character) {
            return row;
        }
    }
    return CharacterStroke{static_cast<int32_t>(character), Fm77av::NULL_KEY, 0};
}

bool KeyCarriesKana(Fm77avKey key) {
    if (key == Fm77av::NULL_KEY) {
        return false;
    }
    for (const CharacterStroke& row : kKanaTable) {
        if (row.code == key) {
            return true;
        }
    }
    return false;
}

KanaLock KanaLockNeeded(Fm77avKey key, bool typesKana) {
    if (typesKana) {
        return KanaLock::On;
    }
    // Either leaves the lock alone, so a space between two kana causes no turns.
    return KeyCarriesKana(key) ? KanaLock::Off : KanaLock::Either;
}

bool KanaToggleNeeded(KanaLock need, bool lockOn) {
    return (need == KanaLock::On && !lockOn) || (need == KanaLock::Off && lockOn);
}

TypingStroke StrokeForTypedCharacter(char32_t character) {
    const bool kana = IsHalfWidthKana(character);
    const CharacterStroke stroke = kana ? StrokeForKana(character) : AsciiStroke(character);
    if (stroke.code == Fm77av::NULL_KEY) {
        return TypingStroke{Fm77av::NULL_KEY, 0, KanaLock::Either};
    }
    return TypingStroke{stroke.code, stroke.shift, KanaLockNeeded(stroke.code, kana)};
}

std::vector<KeyStroke> PlanKanaTyping(std::u32string_view normalised, bool lockOnAtStart) {
    constexpr KeyStroke kKanaTurn{Fm77av::KANA, 0};
    std::vector<KeyStroke> strokes;
    bool lockOn = lockOnAtStart;
    for (size_t i = 0; i < normalised.size(); ++i) {
        const char32_t c = normalised[i];
        const size_t lineEnd = LineEndLength(normalised, i);
        if (lineEnd > 0) {
            strokes.push_back(KeyStroke{Fm77av::RETURN, 0});
            // The loop's own increment takes the last character: CR LF has length 2, so i moves by
            // one here and one there.
            i += lineEnd - 1;
            continue;
        }
        const TypingStroke stroke = StrokeForTypedCharacter(c);
        // Skipping comes before the lock check, so an untypable character never causes a lock
        // turn.
        if (stroke.code == Fm77av::NULL_KEY) {
            continue;
        }
        if (KanaToggleNeeded(stroke.lock, lockOn)) {
            strokes.push_back(kKanaTurn);
            lockOn = !lockOn;
        }
        strokes.push_back(KeyStroke{stroke.code, stroke.shift});
    }
    // Starting with the lock off, ｱ and a space give KANA, the key for ｱ, the space key and this
    // closing KANA.
    if (lockOn != lockOnAtStart) {
        strokes.push_back(kKanaTurn);
    }
    return strokes;
}
