// PC keys and typed characters to FM77AV key events, in the three translation modes, with the
// panel's key options. Fed key presses (with the modifiers they came with), characters and a
// snapshot of the PC key states; everything it decides goes into the key scheduler.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "keyboard/direct_key_map.h"
#include "keyboard/fm77av_keys.h"
#include "keyboard/key_scheduler.h"
#include "keycodes/tw_keys.h"

struct RomajiEntry;

enum class TranslationMode : int32_t {
    Translation = 1,  // the PC types characters
    Direct = 2,       // each PC key acts as one FM77AV key
    Rkana = 3,        // characters, with kana composed from romaji
    None = 4,         // after a failed connection attempt: nothing is translated
};

// The modifiers held when a key was pressed.
struct KeyModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// Which PC keys are down, by TwKey.
using PcKeyStates = std::array<bool, TWKEY_NUM_KEYS>;

// What the PC's arrow keys stand for in DIRECT mode.
enum class ArrowChoice { CursorKeys, NumPad2468, NumPad12346789 };

class KeyboardTranslator {
  public:
    explicit KeyboardTranslator(KeyScheduler& scheduler);

    // Every mode and option back to how a connection starts.
    void Reset();

    TranslationMode Mode() const { return mode; }
    void SetMode(TranslationMode next) { mode = next; }
    bool Paused() const { return paused; }
    void SetPaused(bool on) { paused = on; }
    bool AutoStop() const { return autoStop; }
    void SetAutoStop(bool on) { autoStop = on; }
    bool AutoFire() const { return autoFire; }
    void SetAutoFire(bool on) { autoFire = on; }
    // AUTO-FIRE with keys held types them again whenever the scheduler's queue runs empty: the
    // main loop owes it a turn then.
    bool AutoFiring() const {
        return autoFire && std::find(previousKeyStates.begin(), previousKeyStates.end(), true) !=
                               previousKeyStates.end();
    }
    void SetZxcSpaces(bool on) {
        zxcSpaces = on;
        directKeyMap.SetZxcSpaces(on);
    }
    bool ZxcSpaces() const { return zxcSpaces; }
    void SetArrowChoice(ArrowChoice choice);
    ArrowChoice Arrows() const { return arrows; }
    const DirectKeyMap& KeyMap() const { return directKeyMap; }

    // A key press taken from the input queue (TWKEY_NULL: none this frame).
    void OnKey(int twKey, KeyModifiers modifiers);
    // A typed character (a code point); 0 is none. Kana from the input method are typed with
    // the KANA lock on, turned on first when it is off; anything else above 255 that is no
    // full-width form of ASCII types nothing.
    void OnCharacter(char32_t ch);
    // The PC key states as the frame reads them: DIRECT mode, BREAK on ESC, AUTO-STOP, AUTO-FIRE.
    void UpdateKeyStates(const PcKeyStates& keys);
    // The panel's fixed strokes.
    void TypeSecretMessage();
    void TypeKeyFromPanel(Fm77avKey code, bool shift, bool ctrl, bool graph);
    // A key held from the panel until its release (with the same modifiers); the release is
    // taken while paused too, and only for a key still held.
    void HoldKeyFromPanel(Fm77avKey code, bool down, bool shift, bool ctrl, bool graph);

    // The romaji letters being composed in RKANA mode.
    std::string RomajiText() const;
    // The FM77AV's KANA lock as the strokes sent since the connection began leave it.
    bool KanaLockOn() const { return scheduler.KanaLockOn(); }
    bool CapsLockOn() const { return scheduler.CapsLockOn(); }

  private:
    void OrderPressesTogether(std::vector<Fm77avKey>& presses);
    void TypeRomajiStrokes(const RomajiEntry& row);
    void FinishLoneN();
    void OnSingleByteCharacter(uint8_t ch);
    void TypeKana(char32_t kana);

    KeyScheduler& scheduler;
    TranslationMode mode = TranslationMode::Translation;
    bool paused = false;
    bool autoStop = false;
    bool autoFire = false;
    ArrowChoice arrows = ArrowChoice::CursorKeys;
    bool zxcSpaces = false;
    bool breakHeld = false;
    DirectKeyMap directKeyMap;
    std::array<bool, Fm77av::LAST_KEY + 1> previousKeyStates{};
    std::array<char, 4> romajiBuffer{};
    int32_t romajiLength = 0;
};
