// A traffic log ("comlog.bin": two-byte records of a tag and a value) read back as what went
// over the line: one line per command, reply, key event, or record of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DecodedLine {
    size_t record = 0;  // the number of the first record it comes from, counting from 0
    std::string tag;    // "disconnect", "port", "sent", "received", "unknown", "odd byte"
    std::string text;   // "reset", "press A", "81 0A: code packet cut short (2 of 5 bytes)"
};

std::vector<DecodedLine> DecodeTrafficLog(const std::vector<uint8_t>& log);
// "    12  sent      press A"
std::string FormatDecodedLine(const DecodedLine& line);
