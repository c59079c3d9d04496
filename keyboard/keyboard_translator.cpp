// PC keys and characters to FM77AV key events: the special keys of TRANSLATION and RKANA
// modes, characters through the character table and romaji composed into kana, the key states
// of DIRECT mode with the arrow choices, BREAK on ESC, AUTO-STOP and AUTO-FIRE, and the panel's
// fixed strokes.
#include "keyboard/keyboard_translator.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "keyboard/character_tables.h"
#include "keyboard/kana_typing.h"
#include "keyboard/typing_normaliser.h"

namespace {

constexpr int32_t kRomajiCapacity = 3;
constexpr uint8_t kBackspace = 8;

using namespace Fm77av;

// The numeric pad's direction keys; NUM_5 in their middle is not one of them.
constexpr std::array<Fm77avKey, 8> kNumPadDirections = {NUM_1, NUM_2, NUM_3, NUM_4,
                                                        NUM_6, NUM_7, NUM_8, NUM_9};

bool AnyNumPadDirection(const std::array<bool, LAST_KEY + 1>& states) {
    for (Fm77avKey key : kNumPadDirections) {
        if (states[key]) {
            return true;
        }
    }
    return false;
}

// With the 12346789 choice the PC's arrows stand for the numeric pad's eight directions, and
// the pad's own direction digits are ignored so that the two cannot fight.
void ApplyEightWayArrows(const PcKeyStates& keys, std::array<bool, LAST_KEY + 1>& states) {
    for (Fm77avKey key : {LEFT, RIGHT, UP, DOWN}) {
        states[key] = false;
    }
    for (Fm77avKey key : kNumPadDirections) {
        states[key] = false;
    }
    const bool left = keys[TWKEY_LEFT];
    const bool right = keys[TWKEY_RIGHT];
    const bool up = keys[TWKEY_UP];
    const bool down = keys[TWKEY_DOWN];
    Fm77avKey direction = NULL_KEY;
    if (left && up) {
        direction = NUM_7;
    } else if (right && up) {
        direction = NUM_9;
    } else if (left && down) {
        direction = NUM_1;
    } else if (right && down) {
        direction = NUM_3;
    } else if (left) {
        direction = NUM_4;
    } else if (right) {
        direction = NUM_6;
    } else if (up) {
        direction = NUM_8;
    } else if (down) {
        direction = NUM_2;
    }
    if (direction != NULL_KEY) {
        states[direction] = true;
    }
}

// The "77AV SECRET MSG" sequence, 19 events: let go of a shift that DIRECT mode may still hold,
// so the letters arrive unshifted; hold CTRL and GRAPH; tap F, M, 7, 7, A, V; let go of GRAPH
// and CTRL; tap RETURN.
// clang-format off
constexpr KeyEvent kSecretMessage[19] = {
    {false, LEFT_SHIFT},
    {true, CTRL},
    {true, GRAPH},
    {true, F},      {false, F},
    {true, M},      {false, M},
    {true, KEY_7},  {false, KEY_7},
    {true, KEY_7},  {false, KEY_7},
    {true, A},      {false, A},
    {true, V},      {false, V},
    {false, GRAPH},
    {false, CTRL},
    {true, RETURN}, {false, RETURN},
};
// clang-format on

bool IsModifier(Fm77avKey code) {
    return code == LEFT_SHIFT || code == RIGHT_SHIFT || code == CTRL || code == GRAPH;
}

bool IsLetter(uint8_t ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

}  // namespace

KeyboardTranslator::KeyboardTranslator(KeyScheduler& keyScheduler) : scheduler(keyScheduler) {
    Reset();
}

void KeyboardTranslator::Reset() {
    mode = TranslationMode::Translation;
    paused = false;
    autoStop = false;
    autoFire = false;
    breakHeld = false;
    romajiLength = 0;
    romajiBuffer.fill('\0');
    previousKeyStates.fill(false);
    // The key map's arrow and ZXC entries start over too, so that what the panel shows is what
    // the emulation does.
    directKeyMap = DirectKeyMap();
    arrows = ArrowChoice::CursorKeys;
    zxcSpaces = false;
}

void KeyboardTranslator::SetArrowChoice(ArrowChoice choice) {
    arrows = choice;
    switch (choice) {
        case ArrowChoice::CursorKeys:
            directKeyMap.SetArrowsToCursorKeys();
            break;
        case ArrowChoice::NumPad2468:
            directKeyMap.SetArrowsToNumPad2468();
            break;
        case ArrowChoice::NumPad12346789:
            directKeyMap.ClearArrows();
            break;
    }
}

void KeyboardTranslator::OnKey(int key, KeyModifiers modifiers) {
    if (paused || key == TWKEY_NULL) {
        return;
    }
    // In RKANA mode BS first takes back a letter of the romaji being composed.
    if (mode == TranslationMode::Rkana && key == TWKEY_BS && romajiLength > 0) {
        --romajiLength;
        romajiBuffer[romajiLength] = '\0';
        return;
    }
    if (mode != TranslationMode::Translation && mode != TranslationMode::Rkana) {
        return;
    }
    const Fm77avKey code = SpecialKeyStroke(key);
    if (code != NULL_KEY) {
        FinishLoneN();
        scheduler.TypeKey(code, modifiers.shift, modifiers.ctrl, false);
    }
}

void KeyboardTranslator::UpdateKeyStates(const PcKeyStates& keys) {
    if (paused) {
        return;
    }
    std::array<bool, LAST_KEY + 1> current{};
    for (int key = 1; key < TWKEY_NUM_KEYS; ++key) {
        const Fm77avKey code = directKeyMap.Get(key);
        if (code > NULL_KEY && code <= LAST_KEY && keys[key]) {
            current[code] = true;
        }
    }
    if (arrows == ArrowChoice::NumPad12346789) {
        ApplyEightWayArrows(keys, current);
    }

    if (mode == TranslationMode::Translation) {
        const bool escDown = keys[TWKEY_ESC];
        if (breakHeld && !escDown) {
            scheduler.Release(BREAK);
            breakHeld = false;
        } else if (!breakHeld && escDown) {
            scheduler.Press(BREAK);
            breakHeld = true;
        }
    } else if (mode == TranslationMode::Direct) {
        std::vector<Fm77avKey> presses;
        for (Fm77avKey code = 1; code <= LAST_KEY; ++code) {
            if (!previousKeyStates[code] && current[code]) {
                presses.push_back(code);
            }
        }
        OrderPressesTogether(presses);
        // By code, the presses of this look together where the first of them falls, so that a
        // direction changed on the pad is pressed before the old one is let go (7 to 4).
        for (Fm77avKey code = 1; code <= LAST_KEY; ++code) {
            if (previousKeyStates[code] && !current[code]) {
                scheduler.Release(code);
            } else if (!presses.empty() && !previousKeyStates[code] && current[code]) {
                for (const Fm77avKey pressed : std::exchange(presses, {})) {
                    scheduler.Press(pressed);
                }
            }
        }
    }

    if (autoStop && AnyNumPadDirection(previousKeyStates) && !AnyNumPadDirection(current)) {
        scheduler.TypeKey(NUM_5, false, false, false);
    }

    if (autoFire && scheduler.PendingEventCount() == 0) {
        for (Fm77avKey code = 1; code <= LAST_KEY; ++code) {
            if (previousKeyStates[code]) {
                scheduler.TypeKey(code, false, false, false);
            }
        }
    }

    previousKeyStates = current;
}

// Keys that go down in the same look (all that are held, after a new connection) go down
// modifiers first, so that they modify the others; the keys the FM77AV held before the
// connection was reset in the order they were first pressed, and the one that was repeating
// last, so that it repeats again.
void KeyboardTranslator::OrderPressesTogether(std::vector<Fm77avKey>& presses) {
    if (presses.empty()) {
        return;
    }
    const std::vector<Fm77avKey> before = scheduler.TakeKeysHeldBeforeReset();
    const Fm77avKey repeating = before.empty() ? NULL_KEY : before.back();
    const auto place = [&](Fm77avKey code) {
        const auto at = std::find(before.begin(), before.end(), code);
        const bool held = at != before.end();
        const int order = held ? static_cast<int>(at - before.begin()) : code;
        if (code == repeating) {
            return std::tuple{2, 0, 0};
        }
        if (IsModifier(code)) {
            return std::tuple{0, held ? 0 : 1, order};
        }
        // A key the FM77AV did not hold goes before the held ones: the repeat stays theirs.
        return std::tuple{1, held ? 1 : 0, order};
    };
    std::stable_sort(presses.begin(), presses.end(),
                     [&](Fm77avKey a, Fm77avKey b) { return place(a) < place(b); });
}

void KeyboardTranslator::TypeSecretMessage() {
    if (paused) {
        return;
    }
    for (const KeyEvent& event : kSecretMessage) {
        if (event.press) {
            scheduler.Press(event.code);
        } else {
            scheduler.Release(event.code);
        }
    }
}

void KeyboardTranslator::TypeKeyFromPanel(Fm77avKey code, bool shift, bool ctrl, bool graph) {
    if (!paused) {
        scheduler.TypeKey(code, shift, ctrl, graph);
    }
}

void KeyboardTranslator::HoldKeyFromPanel(Fm77avKey code, bool down, bool shift, bool ctrl,
                                          bool graph) {
    if (code <= NULL_KEY || code > LAST_KEY) {
        return;
    }
    if (down) {
        if (!paused) {
            scheduler.QueueKeyEvent(true, code, shift, ctrl, graph);
        }
        return;
    }
    const std::vector<Fm77avKey>& held = scheduler.HeldKeys();
    if (std::find(held.begin(), held.end(), code) != held.end()) {
        scheduler.QueueKeyEvent(false, code, shift, ctrl, graph);
    }
}

void KeyboardTranslator::OnCharacter(char32_t ch) {
    if (paused) {
        return;
    }
    if (mode != TranslationMode::Translation && mode != TranslationMode::Rkana) {
        return;
    }
    if (ch <= 0xFF) {
        OnSingleByteCharacter(static_cast<uint8_t>(ch));
        return;
    }
    // An input method's text: a voiced kana comes out as its letter and the voiced mark, a
    // full-width letter or digit as ASCII, typed as if typed on the PC's own keys.
    for (const char32_t c : NormaliseForTyping(std::u32string(1, ch))) {
        if (IsHalfWidthKana(c)) {
            TypeKana(c);
        } else if (c < 0x80) {
            OnSingleByteCharacter(static_cast<uint8_t>(c));
        }
    }
}

// The lock stays on afterwards, as after a press of the KANA button: ASCII typed next goes
// through the character table as always, so the FM77AV types it as the kana on its key.
void KeyboardTranslator::TypeKana(char32_t kana) {
    const CharacterStroke stroke = StrokeForKana(kana);
    if (stroke.code == NULL_KEY) {
        return;
    }
    if (!scheduler.KanaLockOn()) {
        scheduler.TypeKey(KANA, false, false, false);
    }
    scheduler.TypeKey(stroke.code, stroke.shift != 0, false, false);
}

void KeyboardTranslator::OnSingleByteCharacter(uint8_t ch) {
    if (mode == TranslationMode::Translation || !IsLetter(ch)) {
        // BS edits the romaji instead (OnKey).
        if (ch != 0 && ch != kBackspace) {
            FinishLoneN();
        }
        const CharacterStroke stroke = StrokeForCharacter(ch);
        if (stroke.code != Fm77av::NULL_KEY) {
            scheduler.TypeKey(stroke.code, stroke.shift != 0, false, false);
        }
        return;
    }

    const char letter = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    if (romajiLength < 0 || romajiLength >= kRomajiCapacity) {
        romajiLength = 0;
    }
    romajiBuffer[romajiLength++] = letter;
    romajiBuffer[romajiLength] = '\0';

    const RomajiEntry row = FindRomaji(romajiBuffer.data());
    if (row.strokes[0].code != Fm77av::NULL_KEY) {
        TypeRomajiStrokes(row);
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

void KeyboardTranslator::TypeRomajiStrokes(const RomajiEntry& row) {
    for (const RomajiStroke& stroke : row.strokes) {
        if (stroke.code != Fm77av::NULL_KEY) {
            scheduler.TypeKey(stroke.code, stroke.shift != 0, false, false);
        }
    }
}

// A lone "n" waits to see whether a vowel makes it na, ni, ...; anything but a letter ends that
// wait, and the n was a syllabic n (as "nn" types it), which must come before what ended it.
void KeyboardTranslator::FinishLoneN() {
    if (mode != TranslationMode::Rkana || romajiLength != 1 || romajiBuffer[0] != 'n') {
        return;
    }
    TypeRomajiStrokes(FindRomaji("nn"));
    romajiLength = 0;
    romajiBuffer.fill('\0');
}

std::string KeyboardTranslator::RomajiText() const {
    return std::string(romajiBuffer.data(), strnlen(romajiBuffer.data(), romajiBuffer.size()));
}
