/*
 * Translates host key codes through an array that starts from a table and is then changed in place
 * by the setters. The arrow setters write the same four entries, so the last one called decides.
 */
#include "keyboard/direct_key_map.h"

#include "direct_key_map_table.h"
#include "keycodes/tw_keys.h"

DirectKeyMap::DirectKeyMap() {
    // Keys without a row in the table stay at NULL_KEY.
    map.fill(Fm77av::NULL_KEY);
    for (const KeyMapRow& row : kInitialDirectKeyMap) {
        map[row.twKey] = row.key;
    }
}

Fm77avKey DirectKeyMap::Get(int twKey) const {
    // Checked before indexing, so a negative or too large code gives NULL_KEY.
    if (twKey < 0 || twKey >= static_cast<int>(map.size())) {
        return Fm77av::NULL_KEY;
    }
    return map[twKey];
}

void DirectKeyMap::SetArrowsToCursorKeys() {
    map[TWKEY_UP] = Fm77av::UP;
    map[TWKEY_DOWN] = Fm77av::DOWN;
    map[TWKEY_LEFT] = Fm77av::LEFT;
    map[TWKEY_RIGHT] = Fm77av::RIGHT;
}

void DirectKeyMap::SetArrowsToNumPad2468() {
    map[TWKEY_UP] = Fm77av::NUM_8;
    map[TWKEY_DOWN] = Fm77av::NUM_2;
    map[TWKEY_LEFT] = Fm77av::NUM_4;
    map[TWKEY_RIGHT] = Fm77av::NUM_6;
}

// The eight-way choice reads the arrows itself, so the map lets them reach nothing.
void DirectKeyMap::ClearArrows() {
    map[TWKEY_UP] = Fm77av::NULL_KEY;
    map[TWKEY_DOWN] = Fm77av::NULL_KEY;
    map[TWKEY_LEFT] = Fm77av::NULL_KEY;
    map[TWKEY_RIGHT] = Fm77av::NULL_KEY;
}

void DirectKeyMap::SetZxcSpaces(bool on) {
    // Turning this off writes the plain letters, not whatever the entries held before.
    map[TWKEY_Z] = on ? Fm77av::LEFT_SPACE : Fm77av::Z;
    map[TWKEY_X] = on ? Fm77av::MID_SPACE : Fm77av::X;
    map[TWKEY_C] = on ? Fm77av::RIGHT_SPACE : Fm77av::C;
}

// Searches a table of its own, so the setters above do not affect it.
Fm77avKey SpecialKeyStroke(int twKey) {
    for (const KeyMapRow& row : kSpecialKeyStrokes) {
        if (row.twKey == twKey) {
            return row.key;
        }
    }
    return Fm77av::NULL_KEY;
}
