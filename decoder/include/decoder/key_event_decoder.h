// Turning what the link sends into FM77AV key events.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "keyboard/fm77av_keys.h"

// The 30-character pattern packed in the four bytes after 0x81 (character i is bit i mod 8 of
// byte i div 8).
std::string PatternFromCode(const uint8_t code[4]);
// The 40-slot text a pulse train stands for (the 16-bit counts before the 0xFFFF terminator),
// narrowed back to its 30-character pattern; empty when the train cannot be one.
std::string PatternFromPulseCounts(const std::vector<int>& counts, std::string& problem);
// The key whose press or release pattern this is; false when it is no key's.
bool KeyEventOfPattern(const std::string& pattern, Fm77avKey& key, bool& press);
// "press A", "release LEFT_SHIFT", or "unknown code 0x...".
std::string DescribeKeyEvent(const std::string& pattern);
