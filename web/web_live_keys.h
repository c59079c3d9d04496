// The web pages' live keys as the application's live input, the same calls a window makes for
// the same keys: the character typed, the key pressed with its modifiers, then the state of
// every key. Keys come by position (KeyboardEvent.code, for DIRECT mode) and as characters
// (KeyboardEvent.key and an input method's text, for TRANSLATION and RKANA); the on-screen
// FM77AV keys are the panel's strokes. Each page holds its own keys, so that a page that goes
// away, or falls silent for kSilenceMs, lets go of them; the pages count together (either one's
// Shift is Shift), their frames taken in the order they came. The browser's own repeats are
// ignored: the application repeats held keys itself.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/keyboard_emulator_app.h"
#include "keycodes/tw_keys.h"

class WebLiveKeys {
  public:
    // A page that holds keys and says nothing for this long is taken as gone.
    static constexpr int64_t kSilenceMs = 1000;

    // One frame of `page`, as it came (see live_key_frame.h); a frame that cannot be read is
    // passed over, but still shows the page is there.
    void OnFrame(KeyboardEmulatorApp& app, uint64_t page, const std::string& frame);
    // The page's connection ended: its keys are let go.
    void OnPageGone(KeyboardEmulatorApp& app, uint64_t page);
    // The turn's end of the input: pages silent too long let go of their keys; a turn with no
    // key still hands the application the key states (AUTO-FIRE and AUTO-STOP rely on it).
    void EndTurn(KeyboardEmulatorApp& app);
    // When a page holding keys falls silent, or 0 when none holds any.
    int64_t NextDueTime() const;

    // Whether `page` holds a key, of the PC's or of the on-screen keyboard.
    bool AnyKeyDown(uint64_t page) const;

  private:
    struct Page {
        int64_t lastHeard = 0;
        std::map<std::string, int> held;  // KeyboardEvent.code of the keys down, and their key
        // On-screen keys pressed and not yet released, with the modifiers they were pressed
        // with.
        std::map<Fm77avKey, std::array<bool, 3>> fmHeld;
    };

    void KeyDown(KeyboardEmulatorApp& app, Page& page, const std::string& code,
                 const std::u32string& key);
    void KeyUp(KeyboardEmulatorApp& app, Page& page, const std::string& code);
    void ReleaseAll(KeyboardEmulatorApp& app, Page& page);
    void Count(int twKey, int delta);
    bool Held(int twKey) const { return heldCount[twKey] > 0; }
    void Deliver(KeyboardEmulatorApp& app, char32_t character, int twKey);

    std::map<uint64_t, Page> pages;
    std::array<int, TWKEY_NUM_KEYS> heldCount{};
    bool deliveredThisTurn = false;
};
