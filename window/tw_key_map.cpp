// TwKeyMap: both lookups, built once from the rows of tw_key_table.cpp.
#include <array>

#include "keycodes/tw_keys.h"
#include "tw_key_table.h"
#include "tw_keymap.h"

namespace {

constexpr int kScancodeCount = 256;

// Entries that no row fills stay 0, the value TwKeyMapToScancode also gives for a key out of
// range.
struct Lookups {
    std::array<int, kScancodeCount> keyOfScancode{};
    std::array<int, TWKEY_NUM_KEYS> scancodeOfKey{};
};

const Lookups& GetLookups() {
    static const Lookups lookups = [] {
        Lookups built;
        for (const TwKeyMapRow& row : kTwKeyMapRows) {
            // Further codes are skipped here, or the later row would win: ENTER keeps 0x28, not
            // the keypad's 0x58.
            if (row.way != kCodeToKey) {
                built.scancodeOfKey[row.twKey] = row.scancode;
            }
            // 0xE1 thus reports LEFT_SHIFT, never SHIFT, whatever the order of the rows.
            if (row.way != kKeyToCode) {
                built.keyOfScancode[row.scancode] = row.twKey;
            }
        }
        return built;
    }();
    return lookups;
}

}  // namespace

int TwKeyMapFromScancode(int scancode) {
    // TwInputKeyDown passes its scancode on unchecked and relies on this test.
    if (scancode < 0 || scancode >= kScancodeCount) {
        return TWKEY_NULL;
    }
    return GetLookups().keyOfScancode[scancode];
}

int TwUnfoldedScancode(int scancode, char32_t unshifted) {
    constexpr int kBackslash = 0x31;
    // Code 0x31 becomes 0x32 here, so the later lookup gives JIS_RBRACKET instead of BACKSLASH.
    if (scancode == kBackslash && TwKeyAtTheBackslashCode(unshifted) != TWKEY_BACKSLASH) {
        return GetLookups().scancodeOfKey[TWKEY_JIS_RBRACKET];
    }
    return scancode;
}

int TwKeyMapToScancode(int twKey) {
    if (twKey < 0 || twKey >= TWKEY_NUM_KEYS) {
        return 0;
    }
    return GetLookups().scancodeOfKey[twKey];
}
