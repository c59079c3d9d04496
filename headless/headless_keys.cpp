#include "headless_keys.h"

#include <linux/input-event-codes.h>

#include "command_chords.h"
#include "evdev_key_table.h"
#include "events/event_channel.h"
#include "headless/headless_events.h"

namespace {

constexpr int kKeyUp = 0;
constexpr int kKeyDown = 1;  // 2 is the kernel's repeat

// The key's name for a line about it: its letter, the character it types, or its kernel code.
std::string KeyName(int letter, char32_t character, int code) {
    if (letter != 0) {
        return std::string(1, static_cast<char>(letter - 'a' + 'A'));
    }
    // The space is left out, as it would be invisible in a message: the space bar reads "key 57"
    // instead.
    if (character > 0x20 && character < 0x7F) {
        return std::string(1, static_cast<char>(character));
    }
    return "key " + std::to_string(code);
}

}  // namespace

HeadlessKeys::HeadlessKeys(KeyboardEmulatorApp& application, const XkbLayout& keyboardLayout)
    : app(application), layout(keyboardLayout) {}

void HeadlessKeys::AddKeyboard(int keyboard) {
    Keyboard& added = keyboards[keyboard];
    added.xkb = std::make_unique<XkbKeyboardState>(layout);
    added.held.clear();
    added.swallowed.clear();
}

void HeadlessKeys::RemoveKeyboard(int keyboard) {
    const auto found = keyboards.find(keyboard);
    if (found == keyboards.end()) {
        return;
    }
    bool released = false;
    for (const int code : found->second.held) {
        if (found->second.swallowed.count(code) == 0) {
            Count(TwKeyOf(code), -1);
            released = true;
        }
    }
    keyboards.erase(found);
    if (released) {
        Deliver(0, TWKEY_NULL);
    }
}

bool HeadlessKeys::AnyKeyDown(int keyboard) const {
    const auto found = keyboards.find(keyboard);
    return found != keyboards.end() && !found->second.held.empty();
}

void HeadlessKeys::OnEvent(int keyboard, const InputEvent& event) {
    const auto found = keyboards.find(keyboard);
    if (found == keyboards.end() || event.type != kInputKeyEvent) {
        return;
    }
    if (event.value == kKeyDown) {
        KeyDown(found->second, event.code);
    } else if (event.value == kKeyUp) {
        KeyUp(found->second, event.code);
    }
}

void HeadlessKeys::IdleTurn() {
    Deliver(0, TWKEY_NULL);
}

int HeadlessKeys::TwKeyOf(int code) const {
    return code == KEY_BACKSLASH ? TwKeyAtTheBackslashCode(layout.UnshiftedCharacter(code))
                                 : TwKeyOfEvdevCode(code);
}

void HeadlessKeys::Count(int twKey, int delta) {
    if (twKey == TWKEY_NULL) {
        return;
    }
    // These are counts and not flags so that releases pair up: with Shift down on two keyboards
    // the common count is 2, and letting one go leaves 1, still held. A sided modifier counts
    // under its own key and under the common one.
    heldCount[twKey] += delta;
    if (const int common = TwCommonModifierOf(twKey); common != TWKEY_NULL) {
        heldCount[common] += delta;
    }
}

void HeadlessKeys::KeyDown(Keyboard& keyboard, int code) {
    if (!keyboard.held.insert(code).second) {
        return;  // down already: a repeat that came as a press
    }
    const int twKey = TwKeyOf(code);
    int letter = keyboard.xkb->LayoutLetter(code);
    const char32_t character = keyboard.xkb->KeyDown(code);
    // A key of a non-Latin layout gives Ctrl its letter by position, as a window does.
    if (letter == 0 && character >= 0x80 && twKey >= TWKEY_A && twKey <= TWKEY_Z) {
        letter = 'a' + (twKey - TWKEY_A);
    }
    if (Held(TWKEY_SCROLLLOCK) && twKey != TWKEY_SCROLLLOCK) {
        keyboard.swallowed.insert(code);
        PerformChord(letter, character, code);
        return;
    }
    Count(twKey, +1);
    // A key the table does not name (the JIS Ro key, the ISO key left of Z) is no key to the
    // window, but its text still comes.
    const char32_t typed = TwTypedCharacterOf(twKey, letter, character, Held(TWKEY_LEFT_ALT),
                                              Held(TWKEY_RIGHT_ALT), Held(TWKEY_CTRL));
    if (twKey == TWKEY_NULL && typed == 0) {
        return;
    }
    const int common = TwCommonModifierOf(twKey);
    Deliver(typed, common != TWKEY_NULL ? common : twKey);
}

void HeadlessKeys::KeyUp(Keyboard& keyboard, int code) {
    if (keyboard.held.erase(code) == 0) {
        return;  // down before we opened the keyboard
    }
    keyboard.xkb->KeyUp(code);
    if (keyboard.swallowed.erase(code) != 0) {
        return;
    }
    Count(TwKeyOf(code), -1);
    Deliver(0, TWKEY_NULL);
}

PcKeyStates HeadlessKeys::States() const {
    PcKeyStates keys{};
    for (int k = 1; k < TWKEY_NUM_KEYS; ++k) {
        keys[k] = heldCount[k] > 0;
    }
    return keys;
}

void HeadlessKeys::Deliver(char32_t character, int twKey) {
    // Releases and idle turns come here too, with character 0 and TWKEY_NULL, so the application
    // gets the same three calls in the same order each time.
    app.OnCharacter(character);
    app.OnKeyPress(twKey, KeyModifiers{Held(TWKEY_SHIFT), Held(TWKEY_CTRL), Held(TWKEY_ALT)});
    app.OnKeyStates(States());
}

void HeadlessKeys::PerformChord(int letter, char32_t character, int code) {
    using HeadlessEvents::Chord;
    using HeadlessEvents::ChordTaken;
    const std::optional<Chord> chord = ChordOfLetter(letter);
    if (!chord) {
        EmitEvent<HeadlessEvent>(HeadlessEvents::NoSuchChord{KeyName(letter, character, code)});
        return;
    }
    KeyboardTranslator& translator = app.Translator();
    // The switches are read back after the command is performed, so the event reports what is set
    // now and not what was asked for.
    ChordTaken taken{*chord};
    switch (*chord) {
        case Chord::Translation:
            app.Perform(Commands::SetMode{TranslationMode::Translation});
            break;
        case Chord::Direct:
            app.Perform(Commands::SetMode{TranslationMode::Direct});
            break;
        case Chord::Rkana:
            app.Perform(Commands::SetMode{TranslationMode::Rkana});
            break;
        case Chord::Pause:
            app.Perform(Commands::SetPaused{!translator.Paused()});
            taken.on = translator.Paused();
            break;
        case Chord::AutoStop:
            app.Perform(Commands::SetAutoStop{!translator.AutoStop()});
            taken.on = translator.AutoStop();
            break;
        case Chord::AutoFire:
            app.Perform(Commands::SetAutoFire{!translator.AutoFire()});
            taken.on = translator.AutoFire();
            break;
        case Chord::Arrows: {
            // Steps through the three choices and wraps: 0, 1, 2, then (2 + 1) % 3 = 0.
            const int next = (static_cast<int>(translator.Arrows()) + 1) % 3;
            app.Perform(Commands::SetArrows{static_cast<ArrowChoice>(next)});
            taken.arrows = static_cast<int>(translator.Arrows());
            break;
        }
        case Chord::ZxcSpaces:
            zxcSpaces = !zxcSpaces;
            app.Perform(Commands::SetZxcSpaces{zxcSpaces});
            taken.on = zxcSpaces;
            break;
        case Chord::Caps:
            app.Perform(Commands::StrokeKey{Fm77av::CAPS});
            taken.on = app.Scheduler().CapsLockOn();
            break;
        case Chord::Kana:
            app.Perform(Commands::StrokeKey{Fm77av::KANA});
            taken.on = app.Scheduler().KanaLockOn();
            break;
        case Chord::SaveLog:
            // The save says itself how it went.
            app.Perform(Commands::SaveTrafficLog{});
            return;
        case Chord::StopTyping:
            // Read before the command, which would otherwise have ended the typing being asked
            // about.
            taken.on = app.Typer().IsTyping();
            app.Perform(Commands::StopTyping{});
            if (taken.on) {
                return;  // the application says that typing stopped
            }
            break;
        case Chord::Grab:
            grabbed = !grabbed;
            taken.on = grabbed;
            // Calling an empty std::function throws, so without a handler the chord only flips the
            // flag.
            if (onGrabChord) {
                onGrabChord(grabbed);
            }
            break;
    }
    EmitEvent<HeadlessEvent>(taken);
}
