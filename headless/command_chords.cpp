// Scroll Lock + letter: each letter is the first of what it does where that is free.
#include "command_chords.h"

namespace {

using HeadlessEvents::Chord;

// clang-format off
const CommandChordRow kRows[] = {
    {'t', Chord::Translation, "TRANSLATION mode"},
    {'d', Chord::Direct,      "DIRECT mode"},
    {'r', Chord::Rkana,       "RKANA mode"},
    {'p', Chord::Pause,       "PAUSE on or off"},
    {'s', Chord::AutoStop,    "AUTO-STOP on or off"},
    {'f', Chord::AutoFire,    "AUTO-FIRE on or off"},
    {'a', Chord::Arrows,      "the next ARROW choice: ARROW, 2468, 12346789"},
    {'z', Chord::ZxcSpaces,   "L-M-R SPACE (Z X C as the three spaces) on or off"},
    {'c', Chord::Caps,        "press CAPS"},
    {'k', Chord::Kana,        "press KANA"},
    {'l', Chord::SaveLog,     "save the traffic log (comlog.bin)"},
    {'x', Chord::StopTyping,  "stop typing"},
    {'g', Chord::Grab,        "let go of the keyboards, or grab them again"},
};
// clang-format on

}  // namespace

// The header's extern declaration gives this constant external linkage; a const at namespace scope
// would otherwise be private to its file. The span owns nothing and views kRows, which lasts as
// long as the program.
const std::span<const CommandChordRow> kCommandChords(kRows);

// Compares the letter unchanged with the lower-case rows, so 't' gives Translation while 'T' gives
// nothing, and an int outside the range of char matches no row.
std::optional<HeadlessEvents::Chord> ChordOfLetter(int letter) {
    for (const CommandChordRow& row : kCommandChords) {
        if (row.letter == letter) {
            return row.chord;
        }
    }
    return std::nullopt;
}
