// The kernel keyboards' keys as the application's live input, the same calls a window makes
// for the same keys: the character typed, the key pressed with its modifiers, then the state of
// every key. Several keyboards count together (either one's Shift is Shift); each keeps its
// own layout state and the keys it holds, so that one that goes away lets go of them. The
// kernel's own repeats are ignored: the application repeats held keys itself. Scroll Lock held
// with another key is a command chord; that key reaches nothing.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "app/keyboard_emulator_app.h"
#include "headless/evdev_reader.h"
#include "headless/xkb_characters.h"
#include "keycodes/tw_keys.h"

class HeadlessKeys {
  public:
    HeadlessKeys(KeyboardEmulatorApp& app, const XkbLayout& layout);

    void AddKeyboard(int keyboard);
    // Its keys held are let go.
    void RemoveKeyboard(int keyboard);
    void OnEvent(int keyboard, const InputEvent& event);
    // A turn with no key: the calls a window's turn makes with nothing typed, which AUTO-FIRE
    // and AUTO-STOP rely on.
    void IdleTurn();
    // Whether a key of `keyboard` is down (grabbing waits until none is).
    bool AnyKeyDown(int keyboard) const;

    // The grab chord asks for this; the front end grabs or lets go.
    std::function<void(bool grab)> onGrabChord;
    bool grabbed = true;
    // L-M-R SPACE as last set by its chord (the emulation's reset turns it off).
    bool zxcSpaces = false;

  private:
    struct Keyboard {
        std::unique_ptr<XkbKeyboardState> xkb;
        std::set<int> held;       // kernel key codes down
        std::set<int> swallowed;  // of those, the keys of chords: no FM77AV key until up
    };

    void KeyDown(Keyboard& keyboard, int code);
    void KeyUp(Keyboard& keyboard, int code);
    // The key's TwKey, the JIS ] key told from the backslash by the layout.
    int TwKeyOf(int code) const;
    void Count(int twKey, int delta);
    bool Held(int twKey) const { return heldCount[twKey] > 0; }
    void Deliver(char32_t character, int twKey);
    PcKeyStates States() const;
    void PerformChord(int letter, char32_t character, int code);

    KeyboardEmulatorApp& app;
    const XkbLayout& layout;
    std::map<int, Keyboard> keyboards;
    std::array<int, TWKEY_NUM_KEYS> heldCount{};
};
