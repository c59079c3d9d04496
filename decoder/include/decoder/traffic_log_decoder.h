// A traffic log ("comlog.bin": two-byte records of a tag and a value) read back as what went
// over the line: one line per command, reply, key event, or record of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct DecodedLine {
    size_t record = 0;  // the number of the first record it comes from, counting from 0
    std::string tag;    // "disconnect", "port", "sent", "received", "unknown", "odd byte"
    std::string text;   // "reset", "press A", "81 0A: code packet cut short (2 of 5 bytes)"
};

// The lines of a log one at a time, in the order of their first records, in a few kilobytes
// whatever the log holds: a log of any length is decoded as it is printed.
class TrafficLogLines {
  public:
    // `log` must outlive the reading.
    TrafficLogLines(const uint8_t* log, size_t size);
    ~TrafficLogLines();
    TrafficLogLines(const TrafficLogLines&) = delete;
    TrafficLogLines& operator=(const TrafficLogLines&) = delete;

    // The next line; false after the last.
    bool Next(DecodedLine& line);

  private:
    struct Readings;
    const uint8_t* bytes;
    size_t length;
    std::unique_ptr<Readings> readings;
};

// All the lines of a log at once.
std::vector<DecodedLine> DecodeTrafficLog(const std::vector<uint8_t>& log);
// "    12  sent      press A"
std::string FormatDecodedLine(const DecodedLine& line);
