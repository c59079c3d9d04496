// FM77AV key codes, their names and infrared code patterns.
#pragma once

#include <cstdint>
#include <string>

using Fm77avKey = int32_t;
using IrCodePattern = std::string;

// Every key code by its name; the digit keys, whose names are "0" to "9", as KEY_0 .. KEY_9.
// clang-format off
namespace Fm77av {
// Numbers the keys from 0 to 100 without a gap, and gives the functions that turn a code into its
// patterns or name and a name into its code. Each code is also the index of its row in the key
// table, so inserting or renumbering one here means moving the table's rows to match. Zero means
// no key: it has a row, but PressPattern gives it no pattern, and KeyFromName returns it when
// nothing matches.
constexpr Fm77avKey NULL_KEY             = 0;
constexpr Fm77avKey BREAK                = 1;
constexpr Fm77avKey PF1                  = 2;
constexpr Fm77avKey PF2                  = 3;
constexpr Fm77avKey PF3                  = 4;
constexpr Fm77avKey PF4                  = 5;
constexpr Fm77avKey PF5                  = 6;
constexpr Fm77avKey PF6                  = 7;
constexpr Fm77avKey PF7                  = 8;
constexpr Fm77avKey PF8                  = 9;
constexpr Fm77avKey PF9                  = 10;
constexpr Fm77avKey PF10                 = 11;
constexpr Fm77avKey EL                   = 12;
constexpr Fm77avKey CLS                  = 13;
constexpr Fm77avKey DUP                  = 14;
constexpr Fm77avKey HOME                 = 15;
constexpr Fm77avKey INS                  = 16;
constexpr Fm77avKey DEL                  = 17;
constexpr Fm77avKey LEFT                 = 18;
constexpr Fm77avKey RIGHT                = 19;
constexpr Fm77avKey UP                   = 20;
constexpr Fm77avKey DOWN                 = 21;
constexpr Fm77avKey ESC                  = 22;
// The digits are consecutive, so KEY_0 + n is the key of digit n: KEY_0 + 7 is 30, KEY_7.
constexpr Fm77avKey KEY_0                = 23;
constexpr Fm77avKey KEY_1                = 24;
constexpr Fm77avKey KEY_2                = 25;
constexpr Fm77avKey KEY_3                = 26;
constexpr Fm77avKey KEY_4                = 27;
constexpr Fm77avKey KEY_5                = 28;
constexpr Fm77avKey KEY_6                = 29;
constexpr Fm77avKey KEY_7                = 30;
constexpr Fm77avKey KEY_8                = 31;
constexpr Fm77avKey KEY_9                = 32;
constexpr Fm77avKey MINUS                = 33;
constexpr Fm77avKey HAT                  = 34;
constexpr Fm77avKey YEN                  = 35;
constexpr Fm77avKey BACKSPACE            = 36;
constexpr Fm77avKey TAB                  = 37;
// Letters are numbered by keyboard row, not alphabetically, so a code cannot be computed from its
// letter: Q is 38 but A is 52.
constexpr Fm77avKey Q                    = 38;
constexpr Fm77avKey W                    = 39;
constexpr Fm77avKey E                    = 40;
constexpr Fm77avKey R                    = 41;
constexpr Fm77avKey T                    = 42;
constexpr Fm77avKey Y                    = 43;
constexpr Fm77avKey U                    = 44;
constexpr Fm77avKey I                    = 45;
constexpr Fm77avKey O                    = 46;
constexpr Fm77avKey P                    = 47;
constexpr Fm77avKey AT                   = 48;
constexpr Fm77avKey LEFT_SQUARE_BRACKET  = 49;
constexpr Fm77avKey RETURN               = 50;
constexpr Fm77avKey CTRL                 = 51;
constexpr Fm77avKey A                    = 52;
constexpr Fm77avKey S                    = 53;
constexpr Fm77avKey D                    = 54;
constexpr Fm77avKey F                    = 55;
constexpr Fm77avKey G                    = 56;
constexpr Fm77avKey H                    = 57;
constexpr Fm77avKey J                    = 58;
constexpr Fm77avKey K                    = 59;
constexpr Fm77avKey L                    = 60;
constexpr Fm77avKey SEMICOLON            = 61;
constexpr Fm77avKey COLON                = 62;
constexpr Fm77avKey RIGHT_SQUARE_BRACKET = 63;
// The two Shift keys have separate codes, 64 and 76, so a test against one does not match the
// other.
constexpr Fm77avKey LEFT_SHIFT           = 64;
constexpr Fm77avKey Z                    = 65;
constexpr Fm77avKey X                    = 66;
constexpr Fm77avKey C                    = 67;
constexpr Fm77avKey V                    = 68;
constexpr Fm77avKey B                    = 69;
constexpr Fm77avKey N                    = 70;
constexpr Fm77avKey M                    = 71;
constexpr Fm77avKey COMMA                = 72;
constexpr Fm77avKey DOT                  = 73;
constexpr Fm77avKey SLASH                = 74;
constexpr Fm77avKey DOUBLE_QUOTE         = 75;
constexpr Fm77avKey RIGHT_SHIFT          = 76;
constexpr Fm77avKey CAPS                 = 77;
constexpr Fm77avKey GRAPH                = 78;
constexpr Fm77avKey LEFT_SPACE           = 79;
constexpr Fm77avKey MID_SPACE            = 80;
constexpr Fm77avKey RIGHT_SPACE          = 81;
// A press turns the KANA lock. PlanKanaTyping inserts this code wherever the lock must change
// before the next stroke.
constexpr Fm77avKey KANA                 = 82;
constexpr Fm77avKey NUM_STAR             = 83;
constexpr Fm77avKey NUM_SLASH            = 84;
constexpr Fm77avKey NUM_PLUS             = 85;
constexpr Fm77avKey NUM_MINUS            = 86;
constexpr Fm77avKey NUM_EQUAL            = 87;
constexpr Fm77avKey NUM_COMMA            = 88;
constexpr Fm77avKey NUM_RETURN           = 89;
constexpr Fm77avKey NUM_DOT              = 90;
// The pad digits form a second consecutive run, apart from KEY_0 to KEY_9: NUM_0 + 5 is 96, NUM_5.
constexpr Fm77avKey NUM_0                = 91;
constexpr Fm77avKey NUM_1                = 92;
constexpr Fm77avKey NUM_2                = 93;
constexpr Fm77avKey NUM_3                = 94;
constexpr Fm77avKey NUM_4                = 95;
constexpr Fm77avKey NUM_5                = 96;
constexpr Fm77avKey NUM_6                = 97;
constexpr Fm77avKey NUM_7                = 98;
constexpr Fm77avKey NUM_8                = 99;
constexpr Fm77avKey NUM_9                = 100;
// The highest code, not a count: an array indexed by code needs LAST_KEY + 1 elements, 101 with
// zero. It must rise with any key added at the end, or the range checks reject that key.
constexpr Fm77avKey LAST_KEY             = 100;
}  // namespace Fm77av
// clang-format on

// What may follow a key name for KeyFromName to take it, and so what ends the name of a
// `\\\NAME` command: the end of the text, a backslash (the next command), a carriage return or
// a line feed. A blank or any other character does not: "PF1 " names no key. (A typed text
// also ends a name where a character that cannot be typed stood: TextToType's keyNameEnds.)
inline constexpr char32_t kKeyNameTerminators[] = {0, U'\\', U'\r', U'\n'};

// The closing zero of a C string counts as a terminator, so a name at the very end of a text is
// accepted.
constexpr bool IsKeyNameTerminator(char32_t c) {
    for (const char32_t terminator : kKeyNameTerminators) {
        if (c == terminator) {
            return true;
        }
    }
    return false;
}

// Any code may be passed: 0, negative codes and codes above 100 give an empty pattern.
IrCodePattern PressPattern(Fm77avKey key);
// Derived from the press pattern, so changing a table row changes both. Empty whenever the press
// pattern has fewer than 12 characters.
IrCodePattern ReleasePattern(Fm77avKey key);
IrCodePattern KeyPattern(bool press, Fm77avKey key);
IrCodePattern SamplerPattern(const IrCodePattern& pattern);
// Compares case-sensitively from the start of a zero-terminated text and returns the first row
// that fits. The terminator check keeps PF1 from matching "PF10", where a 0 follows the name. A
// null pointer gives NULL_KEY.
Fm77avKey KeyFromName(const char* text);
// The key's name text ("BREAK", "LEFT_SHIFT", "0"), or an empty text outside 0..100.
std::string KeyName(Fm77avKey key);
