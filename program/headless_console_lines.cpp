// The console lines of the kernel keyboards' front end: keyboards found, lost and back, the
// layout, and what each command chord has now set. Every line is flushed: nobody watches this
// box's screen, but a log or `journalctl -f` follows it as it happens.
#include <string>
#include <variant>

#include "console/console_escape.h"
#include "program/front_end_console_lines.h"

namespace {

using namespace HeadlessEvents;

const char* OnOff(bool on) {
    return on ? "on" : "off";
}

// Layout and variant are joined first and escaped as one string: "jp" with variant "106" gives
// "jp:106", while an empty variant gives plain "jp" without a trailing colon.
std::string LayoutText(const std::string& layout, const std::string& variant) {
    return EscapeForConsole(variant.empty() ? layout : layout + ":" + variant);
}

// A keyboard without a name is shown by its path alone, so that no empty brackets are printed. As
// in the other overloads that return text, the newline is part of the string.
std::string Text(const KeyboardOpened& event) {
    if (event.name.empty()) {
        return "Keyboard: " + EscapeForConsole(event.path) + "\n";
    }
    return "Keyboard: " + EscapeForConsole(event.path) + " (" + EscapeForConsole(event.name) +
           ")\n";
}

std::string Text(const KeyboardNotOpened& event) {
    return "Keyboard " + EscapeForConsole(event.path) + " not opened: " + event.reason + "\n";
}

std::string Text(const KeyboardLost& event) {
    return "Keyboard " + EscapeForConsole(event.path) + " lost: its keys are released\n";
}

std::string Text(const KeyboardRefused& event) {
    return "Keyboard " + EscapeForConsole(event.path) + " refused: " + event.reason +
           "; its keys are released\n";
}

std::string Text(const KeyboardNotGrabbed& event) {
    return "Keyboard " + EscapeForConsole(event.path) +
           " not grabbed (the console takes its keys too): " + event.reason + "\n";
}

std::string Text(const NoKeyboardYet&) {
    return "No keyboard found: waiting for one to be plugged in\n";
}

std::string Text(const HotplugNotFollowed&) {
    return "Keyboards plugged in from now on are not seen: udev's monitor did not start\n";
}

std::string Text(const LayoutChosen& event) {
    return "Keyboard layout: " + LayoutText(event.layout, event.variant) + " (from " +
           EscapeForConsole(event.source) + ")\n";
}

// The fallback "us" is fixed in the text, not read from the event, so this wording has to change
// together with the fallback layout.
std::string Text(const LayoutNotFound& event) {
    return "Keyboard layout " + LayoutText(event.layout, event.variant) +
           " not found in the system's keymaps: using us\n";
}

// The three mode chords name the mode and ignore event.on; the switches print it as the state now
// in force. An empty string means that the chord has no line of its own here.
std::string Text(const ChordTaken& event) {
    static const char* const kArrows[] = {"ARROW", "2468", "12346789"};
    switch (event.chord) {
        case Chord::Translation:
            return "Mode: TRANSLATION\n";
        case Chord::Direct:
            return "Mode: DIRECT\n";
        case Chord::Rkana:
            return "Mode: RKANA\n";
        case Chord::Pause:
            return std::string("PAUSE: ") + OnOff(event.on) + "\n";
        case Chord::AutoStop:
            return std::string("AUTO-STOP: ") + OnOff(event.on) + "\n";
        case Chord::AutoFire:
            return std::string("AUTO-FIRE: ") + OnOff(event.on) + "\n";
        // event.arrows indexes kArrows only from 0 to 2, and any other value falls back to entry
        // 0: 2 prints "ARROW: 12346789", while 3 or -1 prints "ARROW: ARROW". A new arrow setting
        // needs both a table entry and a higher bound.
        case Chord::Arrows:
            return std::string("ARROW: ") +
                   kArrows[event.arrows >= 0 && event.arrows < 3 ? event.arrows : 0] + "\n";
        case Chord::ZxcSpaces:
            return std::string("L-M-R SPACE: ") + OnOff(event.on) + "\n";
        case Chord::Caps:
            return std::string("CAPS pressed: CAPS lock ") + OnOff(event.on) + "\n";
        case Chord::Kana:
            return std::string("KANA pressed: ") + (event.on ? "LOCK ON" : "LOCK OFF") + "\n";
        case Chord::SaveLog:
            return "";  // the save's own lines say how it went
        // Here event.on only decides whether anything is said: true gives no line, false reports
        // that there was nothing to stop.
        case Chord::StopTyping:
            return event.on ? "" : "Nothing is being typed\n";
        case Chord::Grab:
            return event.on ? "Keyboards grabbed\n"
                            : "Keyboards let go: the console takes their keys too\n";
    }
    // Reached only by a Chord value that no case handles. With no default in the switch, compilers
    // that check enum switches can point out a chord left out above.
    return "";
}

std::string Text(const NoSuchChord& event) {
    return "Scroll Lock+" + EscapeForConsole(event.key) + ": no command (see --help)\n";
}

}  // namespace

// The generic lambda picks the Text overload by the type the variant holds, at compile time. A new
// alternative in HeadlessEvent therefore does not build until a Text overload accepts it.
ConsoleText ConsoleTextOf(const HeadlessEvent& event) {
    return {std::visit([](const auto& e) { return Text(e); }, event), false, true};
}
