// What the kernel keyboards' front end says happened: keyboards found, lost and back, the
// layout the characters come from, and each command chord taken. The console sink prints them;
// paths and names are as the system gives them, not escaped.
#pragma once

#include <string>
#include <variant>

#include "events/event_channel.h"

namespace HeadlessEvents {

struct KeyboardOpened {
    std::string path;
    std::string name;  // the device's own name, or empty
    bool operator==(const KeyboardOpened&) const = default;
};
struct KeyboardNotOpened {
    std::string path;
    std::string reason;
    bool operator==(const KeyboardNotOpened&) const = default;
};
// Its keys held at the FM77AV were let go.
struct KeyboardLost {
    std::string path;
    bool operator==(const KeyboardLost&) const = default;
};
// What it sent is not this system's input events (a FIFO written by another kind of system):
// its keys held are let go, and it is read no more.
struct KeyboardRefused {
    std::string path;
    std::string reason;
    bool operator==(const KeyboardRefused&) const = default;
};
struct KeyboardNotGrabbed {
    std::string path;
    std::string reason;
    bool operator==(const KeyboardNotGrabbed&) const = default;
};
// No keyboard at start and none named: the front end waits for one to be plugged in.
struct NoKeyboardYet {
    bool operator==(const NoKeyboardYet&) const = default;
};
// udev's monitor could not be started: keyboards plugged in later are not seen.
struct HotplugNotFollowed {
    bool operator==(const HotplugNotFollowed&) const = default;
};
// The layout characters are made on, and where it came from.
struct LayoutChosen {
    std::string layout;
    std::string variant;
    std::string source;  // "--layout", "/etc/default/keyboard" or "default"
    bool operator==(const LayoutChosen&) const = default;
};
struct LayoutNotFound {
    std::string layout;
    std::string variant;
    bool operator==(const LayoutNotFound&) const = default;
};

// A command chord (Scroll Lock held with a letter) and what is now set.
enum class Chord {
    Translation,
    Direct,
    Rkana,
    Pause,
    AutoStop,
    AutoFire,
    Arrows,
    ZxcSpaces,
    Caps,
    Kana,
    SaveLog,
    StopTyping,
    Grab,
};
struct ChordTaken {
    Chord chord = Chord::Translation;
    // For the switches: on or off now (PAUSE, AUTO-STOP, AUTO-FIRE, L-M-R SPACE, CAPS, the
    // KANA lock, the grab); for StopTyping whether typing was running.
    bool on = false;
    // For Arrows: 0 ARROW, 1 2468, 2 12346789.
    int arrows = 0;
    bool operator==(const ChordTaken&) const = default;
};
// Scroll Lock with a key that is no command.
struct NoSuchChord {
    std::string key;
    bool operator==(const NoSuchChord&) const = default;
};

}  // namespace HeadlessEvents

using HeadlessEvent = std::variant<
    HeadlessEvents::KeyboardOpened, HeadlessEvents::KeyboardNotOpened, HeadlessEvents::KeyboardLost,
    HeadlessEvents::KeyboardRefused, HeadlessEvents::KeyboardNotGrabbed,
    HeadlessEvents::NoKeyboardYet, HeadlessEvents::HotplugNotFollowed, HeadlessEvents::LayoutChosen,
    HeadlessEvents::LayoutNotFound, HeadlessEvents::ChordTaken, HeadlessEvents::NoSuchChord>;
