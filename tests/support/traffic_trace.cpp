/*
 * Turns the saved log and the simulator's trace into the same form, upper-case hexadecimal from
 * the log and the trace's own digits, so that a test can compare both ends as strings.
 */
#include "support/traffic_trace.h"

#include <cstdio>
#include <fstream>
#include <iterator>

std::string LoggedHex(const std::vector<unsigned char>& log, unsigned char tag) {
    std::string hex;
    // Records are two bytes long; an odd byte at the end is ignored.
    for (size_t i = 0; i + 1 < log.size(); i += 2) {
        if (log[i] == tag) {
            char digits[4];
            std::snprintf(digits, sizeof digits, "%02X", log[i + 1]);
            hex += digits;
        }
    }
    return hex;
}

std::string TracedHex(const std::string& trace, const std::string& direction) {
    std::string hex;
    const std::string mark = direction + " ";
    // With "rx", the lines "rx 05" and "rx 00" give "0500".
    for (size_t at = trace.find(mark); at != std::string::npos; at = trace.find(mark, at + 1)) {
        hex += trace.substr(at + mark.size(), 2);
    }
    return hex;
}

bool ReadTrafficLog(const std::string& path, std::vector<unsigned char>& log) {
    std::ifstream file(path, std::ios::binary);
    if (!file.good()) {
        return false;
    }
    log.assign(std::istreambuf_iterator<char>(file), {});
    return true;
}
