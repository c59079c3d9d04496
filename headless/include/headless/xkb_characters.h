// Characters from key codes, as the keyboard layout makes them: libxkbcommon compiles the
// layout from the system's keymaps (xkb-data), and each keyboard keeps a state of its own
// (Shift, AltGr, Caps Lock as xkb resolves them).
#pragma once

#include <memory>
#include <string>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

struct KeyboardLayoutName {
    std::string layout;   // "us", "jp", "de" ...
    std::string variant;  // may be empty
    bool operator==(const KeyboardLayoutName&) const = default;
};

// "LAYOUT[:VARIANT]" as --layout takes it; false when LAYOUT is empty.
bool ParseLayoutName(const std::string& text, KeyboardLayoutName& name);
// XKBLAYOUT and XKBVARIANT of a file laid out as Debian's /etc/default/keyboard; false when it
// names no layout.
bool ReadDefaultKeyboardFile(const std::string& path, KeyboardLayoutName& name);

class XkbLayout {
  public:
    // Compiles the layout; Valid() says whether it could.
    explicit XkbLayout(const KeyboardLayoutName& name);
    ~XkbLayout();
    XkbLayout(const XkbLayout&) = delete;
    XkbLayout& operator=(const XkbLayout&) = delete;
    bool Valid() const { return keymap != nullptr; }
    xkb_keymap* Keymap() const { return keymap; }
    // The character the key types with no modifier on the layout's first group, or 0.
    char32_t UnshiftedCharacter(int evdevCode) const;

  private:
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
};

// One keyboard's state on a layout.
class XkbKeyboardState {
  public:
    explicit XkbKeyboardState(const XkbLayout& layout);
    ~XkbKeyboardState();
    XkbKeyboardState(const XkbKeyboardState&) = delete;
    XkbKeyboardState& operator=(const XkbKeyboardState&) = delete;

    // A kernel key code goes down: the character it types in the state before (0 for none),
    // then the state takes the key.
    char32_t KeyDown(int evdevCode);
    void KeyUp(int evdevCode);
    // The letter a..z the key stands for on this layout (for Ctrl's control codes), by its
    // symbol, or 0.
    int LayoutLetter(int evdevCode) const;

  private:
    xkb_state* state = nullptr;
};
