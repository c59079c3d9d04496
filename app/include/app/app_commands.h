// What a user can ask of the application, whatever asked it: a panel button, a key chord, the
// console's Ctrl+C, a command line, a socket or a web page. Every front end hands these to
// KeyboardEmulatorApp::Perform, the one door.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>
#include <variant>

#include "app/typing_source.h"
#include "keyboard/fm77av_keys.h"
#include "keyboard/keyboard_translator.h"
#include "keyboard/text_to_type.h"

// The extra wait after each line end of AUTO-TYPE(BASIC), PASTE and --type --basic: long enough
// for F-BASIC to take in a program line.
constexpr int32_t kBasicLineDelayMs = 500;

namespace Commands {

// The one quit rule (see KeyboardEmulatorApp::RequestQuit).
struct Quit {};
// Ctrl+C, SIGTERM or SIGHUP at the console: the first asks to quit, a second ends at once.
struct ConsoleInterrupt {
    int signalNumber = SIGINT;
};
// The panel's fixed strokes: the secret message, and one FM77AV key pressed and released
// (CAPS, KANA; any key of the web page's on-screen keyboard, with the modifiers latched for
// it), or pressed and later released (a long press, which the program repeats while it is
// held); nothing while paused but the release of a key held.
struct SecretMessage {};
enum class KeyStroke { PressAndRelease, Press, Release };
struct StrokeKey {
    Fm77avKey key = 0;
    bool shift = false;
    bool ctrl = false;
    bool graph = false;
    KeyStroke stroke = KeyStroke::PressAndRelease;
};
struct SetMode {
    TranslationMode mode = TranslationMode::Translation;
};
struct SetPaused {
    bool on = false;
};
struct SetAutoStop {
    bool on = false;
};
struct SetAutoFire {
    bool on = false;
};
// DIRECT mode's options: Z, X and C as the three spaces; what the arrows stand for.
struct SetZxcSpaces {
    bool on = false;
};
struct SetArrows {
    ArrowChoice arrows = ArrowChoice::CursorKeys;
};
// A file from the desktop's chooser (AUTO-TYPE, AUTO-TYPE(BASIC) with `basic`) or the
// clipboard's text (PASTE), as their buttons do: while typing runs, it stops instead; with the
// link busy with a key, it starts once the link is Ready again; otherwise refused with a line.
struct ChooseFileToType {
    bool basic = false;
    TypingSource source = TypingSource::Panel;
};
struct PasteClipboard {
    TypingSource source = TypingSource::Panel;
};
// A text or a file given by the asker, typed once the link is Ready (refused before).
struct TypeText {
    TextToType text;
    int32_t lineDelayMs = 0;
    TypingSource source = TypingSource::Panel;
};
struct TypeFile {
    std::string path;
    int32_t lineDelayMs = 0;
    TypingSource source = TypingSource::Panel;
};
struct StopTyping {};
// The traffic log to comlog.bin.
struct SaveTrafficLog {};
// Connects to one of the ports found; the scan ends.
struct ChoosePort {
    int port = 0;
};

}  // namespace Commands

using AppCommand =
    std::variant<Commands::Quit, Commands::ConsoleInterrupt, Commands::SecretMessage,
                 Commands::StrokeKey, Commands::SetMode, Commands::SetPaused, Commands::SetAutoStop,
                 Commands::SetAutoFire, Commands::SetZxcSpaces, Commands::SetArrows,
                 Commands::ChooseFileToType, Commands::PasteClipboard, Commands::TypeText,
                 Commands::TypeFile, Commands::StopTyping, Commands::SaveTrafficLog,
                 Commands::ChoosePort>;
