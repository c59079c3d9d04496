// The keys kept with Alt held, as runs of TwKey, each with the Windows virtual-key codes it
// stands for. Windows keeps 0xDF and 0xE1 too, which have no TwKey.
#include "tw_system_keys.h"

#include "keycodes/tw_keys.h"

namespace {

struct KeyRun {
    int first;
    int last;
};

// clang-format off
const KeyRun kKeptWithAlt[] = {
    {TWKEY_ENTER,       TWKEY_ENTER},        // 0x0D
    {TWKEY_ALT,         TWKEY_ALT},          // 0x12
    {TWKEY_ESC,         TWKEY_ESC},          // 0x1B
    {TWKEY_0,           TWKEY_9},            // 0x30 .. 0x39
    {TWKEY_A,           TWKEY_Z},            // 0x41 .. 0x5A
    {TWKEY_TEN0,        TWKEY_TEN9},         // 0x60 .. 0x69
    {TWKEY_TENSTAR,     TWKEY_TENSTAR},      // 0x6A
    {TWKEY_TENPLUS,     TWKEY_TENPLUS},      // 0x6B
    {TWKEY_TENMINUS,    TWKEY_TENMINUS},     // 0x6D
    {TWKEY_TENDOT,      TWKEY_TENDOT},       // 0x6E
    {TWKEY_TENSLASH,    TWKEY_TENSLASH},     // 0x6F
    {TWKEY_F1,          TWKEY_F3},           // 0x70 .. 0x72
    {TWKEY_F5,          TWKEY_F12},          // 0x74 .. 0x7B
    {TWKEY_NUMLOCK,     TWKEY_NUMLOCK},      // 0x90
    {TWKEY_SEMICOLON,   TWKEY_SEMICOLON},    // 0xBA
    {TWKEY_PLUS,        TWKEY_PLUS},         // 0xBB
    {TWKEY_COMMA,       TWKEY_COMMA},        // 0xBC
    {TWKEY_MINUS,       TWKEY_MINUS},        // 0xBD
    {TWKEY_DOT,         TWKEY_DOT},          // 0xBE
    {TWKEY_SLASH,       TWKEY_SLASH},        // 0xBF
    {TWKEY_TILDA,       TWKEY_TILDA},        // 0xC0
    {TWKEY_LBRACKET,    TWKEY_LBRACKET},     // 0xDB
    {TWKEY_BACKSLASH,   TWKEY_BACKSLASH},    // 0xDC
    {TWKEY_RBRACKET,    TWKEY_RBRACKET},     // 0xDD
    {TWKEY_SINGLEQUOTE, TWKEY_SINGLEQUOTE},  // 0xDE
    {TWKEY_JIS_RBRACKET, TWKEY_JIS_RBRACKET},  // 0xDC, the backslash's place on JIS
    {TWKEY_RO,          TWKEY_RO},           // 0xE2 (OEM_102), ろ on JIS
};
// clang-format on

}  // namespace

bool TwKeptFromTheSystemWithAlt(int twKey) {
    for (const KeyRun& run : kKeptWithAlt) {
        if (twKey >= run.first && twKey <= run.last) {
            return true;
        }
    }
    return false;
}
