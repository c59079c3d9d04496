/*
 * Turns evdev key codes into characters through libxkbcommon, for a layout named by text or by a
 * shell-style settings file. A name is compiled once into a keymap, which answers what a key gives
 * without modifiers. A keyboard state built on that keymap follows presses and releases, so its
 * answers depend on the modifiers and locks in force. If the keymap or state could not be made,
 * the lookups return 0 instead of failing.
 */
#include "headless/xkb_characters.h"

#include <xkbcommon/xkbcommon.h>

#include <fstream>

namespace {

// xkb numbers keys as X does: the kernel's code plus 8.
constexpr int kXkbKeycodeOffset = 8;

// A value of a shell-style assignment: NAME="value" or NAME=value.
std::string ValueOf(const std::string& line) {
    std::string value = line.substr(line.find('=') + 1);
    // Trailing blanks go first, so that a closing quote is the last character when the quotes are
    // checked.
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) {
        value.pop_back();
    }
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

}  // namespace

// "de:nodeadkeys" gives layout "de" and variant "nodeadkeys"; "de" alone leaves the variant empty.
bool ParseLayoutName(const std::string& text, KeyboardLayoutName& name) {
    const size_t colon = text.find(':');
    name.layout = text.substr(0, colon);
    name.variant = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    return !name.layout.empty();
}

// The last assignment of each name wins. An unreadable file or one without a layout returns false
// and leaves `name` untouched.
bool ReadDefaultKeyboardFile(const std::string& path, KeyboardLayoutName& name) {
    std::ifstream file(path);
    std::string line;
    KeyboardLayoutName found;
    while (std::getline(file, line)) {
        if (line.rfind("XKBLAYOUT=", 0) == 0) {
            found.layout = ValueOf(line);
        } else if (line.rfind("XKBVARIANT=", 0) == 0) {
            found.variant = ValueOf(line);
        }
    }
    if (found.layout.empty()) {
        return false;
    }
    name = found;
    return true;
}

XkbLayout::XkbLayout(const KeyboardLayoutName& name) {
    context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (context == nullptr) {
        return;
    }
    // Errors are ours to report, once, in our words.
    xkb_context_set_log_level(context, XKB_LOG_LEVEL_CRITICAL);
    xkb_rule_names names{};
    names.rules = "evdev";
    names.model = "pc105";
    names.layout = name.layout.c_str();
    names.variant = name.variant.c_str();
    keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
}

char32_t XkbLayout::UnshiftedCharacter(int evdevCode) const {
    if (keymap == nullptr) {
        return 0;
    }
    const xkb_keysym_t* symbols = nullptr;
    // Asks for the first layout at level 0, whatever is held or locked. A key with no symbol or
    // several gives 0.
    const int count = xkb_keymap_key_get_syms_by_level(
        keymap, static_cast<xkb_keycode_t>(evdevCode + kXkbKeycodeOffset), 0, 0, &symbols);
    return count == 1 ? xkb_keysym_to_utf32(symbols[0]) : 0;
}

XkbLayout::~XkbLayout() {
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
}

XkbKeyboardState::XkbKeyboardState(const XkbLayout& layout) {
    if (!layout.Valid()) {
        return;
    }
    state = xkb_state_new(layout.Keymap());
    // The keypad types digits, as on a desktop: Num Lock starts locked (its light shows the
    // link instead), and its key unlocks it.
    const xkb_mod_index_t numLock = xkb_keymap_mod_get_index(layout.Keymap(), XKB_MOD_NAME_NUM);
    if (state != nullptr && numLock != XKB_MOD_INVALID) {
        // The third mask is the locked one: modifier index 4 would set 1 << 4 = 16.
        xkb_state_update_mask(state, 0, 0, xkb_mod_mask_t{1} << numLock, 0, 0, 0);
    }
}

XkbKeyboardState::~XkbKeyboardState() {
    xkb_state_unref(state);
}

char32_t XkbKeyboardState::KeyDown(int evdevCode) {
    if (state == nullptr) {
        return 0;
    }
    const auto key = static_cast<xkb_keycode_t>(evdevCode + kXkbKeycodeOffset);
    // Read before the press is applied, so a key's own effect on modifiers or locks cannot change
    // its character.
    const char32_t character = xkb_state_key_get_utf32(state, key);
    xkb_state_update_key(state, key, XKB_KEY_DOWN);
    return character;
}

// Each press needs its release here, or a held modifier stays in force for later keys.
void XkbKeyboardState::KeyUp(int evdevCode) {
    if (state != nullptr) {
        xkb_state_update_key(state, static_cast<xkb_keycode_t>(evdevCode + kXkbKeycodeOffset),
                             XKB_KEY_UP);
    }
}

int XkbKeyboardState::LayoutLetter(int evdevCode) const {
    if (state == nullptr) {
        return 0;
    }
    const auto key = static_cast<xkb_keycode_t>(evdevCode + kXkbKeycodeOffset);
    // Lowercased so Shift or Caps Lock makes no difference: code 30 (38 in xkb) gives 'q' on a
    // French layout.
    const xkb_keysym_t symbol = xkb_keysym_to_lower(xkb_state_key_get_one_sym(state, key));
    if (symbol >= XKB_KEY_a && symbol <= XKB_KEY_z) {
        return static_cast<int>('a' + (symbol - XKB_KEY_a));
    }
    return 0;
}
