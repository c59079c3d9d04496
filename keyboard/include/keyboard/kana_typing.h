// Half-width katakana on the FM77AV: the stroke of each kana, and the KANA lock that a stroke
// needs, so that mixed text types kana and ASCII alike.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "keyboard/character_tables.h"
#include "keyboard/fm77av_keys.h"

constexpr char32_t kFirstHalfWidthKana = U'\uFF61';
constexpr char32_t kLastHalfWidthKana = U'\uFF9F';

bool IsHalfWidthKana(char32_t character);

// The stroke that types a half-width katakana with the KANA lock on; code 0 for any other
// character.
CharacterStroke StrokeForKana(char32_t character);

// Whether the key types a kana while the lock is on: it is one of the kana table's keys. Space,
// RETURN, TAB, the numeric pad, the function and cursor keys carry none.
bool KeyCarriesKana(Fm77avKey key);

enum class KanaLock {
    Either,  // the key types the same with the lock on or off
    On,
    Off,
};

// The lock a stroke needs: on for a kana, off for another character typed with a key that
// carries a kana, either for the rest.
KanaLock KanaLockNeeded(Fm77avKey key, bool typesKana);

// Whether KANA must be pressed before a stroke that needs `need` while the lock is `lockOn`.
bool KanaToggleNeeded(KanaLock need, bool lockOn);

struct TypingStroke {
    Fm77avKey code;  // 0 when the character cannot be typed
    int32_t shift;
    KanaLock lock;
};

// The stroke of one normalised character: a half-width kana from the kana table, ASCII from
// the character table. Tells nothing (unlike StrokeForCharacter). CR and LF give code 0: line
// ends are the typer's own business.
TypingStroke StrokeForTypedCharacter(char32_t character);

struct KeyStroke {
    Fm77avKey code;
    int32_t shift;
    bool operator==(const KeyStroke&) const = default;
};

// Every stroke that types a normalised text, lock turns included (a turn is KANA without
// Shift), starting with the lock as `lockOnAtStart` and putting it back so at the end. A line
// end (CR, LF or CR LF) is one RETURN; characters without a stroke are skipped. Commands
// (three backslashes) are not read: the text is typed as it stands.
std::vector<KeyStroke> PlanKanaTyping(std::u32string_view normalised, bool lockOnAtStart);
