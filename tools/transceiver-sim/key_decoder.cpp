/*
 * Turns what a transmitter was given, either four packed code bytes or a list of pulse lengths,
 * into one common form: a 30-character string of "0" and "1". That string is then matched against
 * the press and release patterns of each key to name the event. Both input forms meet in this
 * string, so naming needs no knowledge of the device.
 */
#include "key_decoder.h"

#include <cmath>
#include <cstdio>

#include "keyboard/fm77av_keys.h"

namespace {
constexpr double kCountsPerSlot = 100.0 / 0.17;
constexpr size_t kSamplerSlots = 40;
constexpr size_t kPatternLength = 30;
}  // namespace

// Bit 0 of `code[0]` comes first, so a first byte of 0x05 starts the pattern "10100000"; the top
// two bits of `code[3]` are ignored.
std::string PatternFromCode(const uint8_t code[4]) {
    std::string pattern(kPatternLength, '0');
    for (size_t i = 0; i < kPatternLength; ++i) {
        if (code[i / 8] & (1u << (i % 8))) {
            pattern[i] = '1';
        }
    }
    return pattern;
}

// An empty result means failure; `problem` is written only then.
std::string PatternFromPulseCounts(const std::vector<int>& counts, std::string& problem) {
    // Runs alternate, "1" first. The edges are found from the running total, so rounding
    // errors (and the one count taken off a "$") never add up.
    std::string slots;
    int64_t total = 0;
    long previousEdge = 0;
    for (size_t k = 0; k < counts.size(); ++k) {
        total += counts[k];
        // Counts 589 and 1176 put edges at 1 and 3, giving "100".
        const long edge = std::lround(static_cast<double>(total) / kCountsPerSlot);
        // Must precede the cast below, where a negative difference would become a huge length.
        if (edge < previousEdge || edge > static_cast<long>(kSamplerSlots)) {
            problem = "the train is longer than 40 slots";
            return "";
        }
        slots.append(static_cast<size_t>(edge - previousEdge), k % 2 == 0 ? '1' : '0');
        previousEdge = edge;
    }
    // A train whose last run is "0" loses that run to the terminator.
    slots.resize(kSamplerSlots, '0');
    std::string pattern;
    for (size_t group = 0; group < 10; ++group) {
        const std::string four = slots.substr(group * 4, 4);
        // "1011" shrinks to "101"; "1001" is refused.
        if (four[3] != four[2]) {
            problem = "slots " + slots + " are no sampler form";
            return "";
        }
        pattern += four.substr(0, 3);
    }
    return pattern;
}

std::string DescribeKeyEvent(const std::string& pattern) {
    for (Fm77avKey key = 1; key <= Fm77av::LAST_KEY; ++key) {
        if (PressPattern(key) == pattern) {
            return "press " + KeyName(key);
        }
        if (ReleasePattern(key) == pattern) {
            return "release " + KeyName(key);
        }
    }
    // Same bit order as PatternFromCode, first character lowest.
    uint32_t value = 0;
    for (size_t i = 0; i < pattern.size() && i < 32; ++i) {
        if (pattern[i] == '1') {
            value |= 1u << i;
        }
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", value);
    return "unknown code " + std::string(hex) + " (pattern " + pattern + ")";
}
