// The command chords: Scroll Lock held with a letter does what a panel button does.
#pragma once

#include <optional>
#include <span>

#include "headless/headless_events.h"

struct CommandChordRow {
    char letter;  // as the layout names the key, lower case
    HeadlessEvents::Chord chord;
    const char* does;  // for --help, the man page and the README
};

extern const std::span<const CommandChordRow> kCommandChords;

std::optional<HeadlessEvents::Chord> ChordOfLetter(int letter);
