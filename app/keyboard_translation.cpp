// PC keys to FM77AV key events: the special keys of TRANSLATION and RKANA modes, the per-frame
// key states of DIRECT mode with the arrow choices, BREAK on ESC, AUTO-STOP and AUTO-FIRE, and
// the panel's fixed strokes.
#include <array>

#include "app/keyboard_emulator_app.h"
#include "keyboard/direct_key_map.h"
#include "window/tw.h"

namespace {

constexpr int32_t kTranslationMode = 1;
constexpr int32_t kDirectMode = 2;
constexpr int32_t kRkanaMode = 3;

using namespace Fm77av;

// The numeric pad's direction keys; NUM_5 in their middle is not one of them.
constexpr std::array<Fm77avKey, 8> kNumPadDirections = {NUM_1, NUM_2, NUM_3, NUM_4,
                                                        NUM_6, NUM_7, NUM_8, NUM_9};

bool AnyNumPadDirection(const std::array<bool, 101>& states) {
    for (Fm77avKey key : kNumPadDirections) {
        if (states[key]) {
            return true;
        }
    }
    return false;
}

// With the 12346789 choice the PC's arrows stand for the numeric pad's eight directions, and
// the pad's own direction digits are ignored so that the two cannot fight.
void ApplyEightWayArrows(std::array<bool, 101>& states) {
    for (Fm77avKey key : {LEFT, RIGHT, UP, DOWN}) {
        states[key] = false;
    }
    for (Fm77avKey key : kNumPadDirections) {
        states[key] = false;
    }
    const bool left = TwIsKeyDown(TWKEY_LEFT) != 0;
    const bool right = TwIsKeyDown(TWKEY_RIGHT) != 0;
    const bool up = TwIsKeyDown(TWKEY_UP) != 0;
    const bool down = TwIsKeyDown(TWKEY_DOWN) != 0;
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

}  // namespace

void KeyboardEmulatorApp::OnKey(int key, bool shift, bool ctrl, bool graph) {
    if (paused || key == TWKEY_NULL) {
        return;
    }
    // In RKANA mode BS first takes back a letter of the romaji being composed.
    if (translationMode == kRkanaMode && key == TWKEY_BS && romajiLength > 0) {
        --romajiLength;
        romajiBuffer[romajiLength] = '\0';
        return;
    }
    if (translationMode != kTranslationMode && translationMode != kRkanaMode) {
        return;
    }
    const Fm77avKey code = SpecialKeyStroke(key);
    if (code != NULL_KEY) {
        keyScheduler.TypeKey(code, shift, ctrl, graph);
    }
}

void KeyboardEmulatorApp::UpdateKeyStates() {
    if (paused) {
        return;
    }
    std::array<bool, 101> current{};
    for (int key = 1; key < TWKEY_NUM_KEYS; ++key) {
        const Fm77avKey code = directKeyMap.Get(key);
        if (code > NULL_KEY && code <= LAST_KEY && TwIsKeyDown(key) != 0) {
            current[code] = true;
        }
    }
    if (eightWayArrows) {
        ApplyEightWayArrows(current);
    }

    if (translationMode == kTranslationMode) {
        const bool escDown = TwIsKeyDown(TWKEY_ESC) != 0;
        if (breakHeld && !escDown) {
            keyScheduler.Release(BREAK);
            breakHeld = false;
        } else if (!breakHeld && escDown) {
            keyScheduler.Press(BREAK);
            breakHeld = true;
        }
    } else if (translationMode == kDirectMode) {
        for (Fm77avKey code = 1; code <= LAST_KEY; ++code) {
            if (previousKeyStates[code] && !current[code]) {
                keyScheduler.Release(code);
            } else if (!previousKeyStates[code] && current[code]) {
                keyScheduler.Press(code);
            }
        }
    }

    if (autoStop && AnyNumPadDirection(previousKeyStates) && !AnyNumPadDirection(current)) {
        keyScheduler.TypeKey(NUM_5, false, false, false);
    }

    if (autoFire && keyScheduler.PendingEventCount() == 0) {
        for (Fm77avKey code = 1; code <= LAST_KEY; ++code) {
            if (previousKeyStates[code]) {
                keyScheduler.TypeKey(code, false, false, false);
            }
        }
    }

    previousKeyStates = current;
}

void KeyboardEmulatorApp::TypeSecretMessage() {
    if (paused) {
        return;
    }
    for (const KeyEvent& event : kSecretMessage) {
        if (event.press) {
            keyScheduler.Press(event.code);
        } else {
            keyScheduler.Release(event.code);
        }
    }
}

void KeyboardEmulatorApp::TypeKeyFromPanel(Fm77avKey code, bool shift, bool ctrl, bool graph) {
    if (!paused) {
        keyScheduler.TypeKey(code, shift, ctrl, graph);
    }
}
