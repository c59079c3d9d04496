// The bytes the link writes to the transceiver, read back as the commands they make up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class LinkCommandKind {
    Zero,           // 0x00; five of them arm the reset that "R" then performs
    Reset,          // "R"
    VersionQuery,   // "V"
    SamplerMode,    // "S"
    Configuration,  // 0x05 and its argument byte, "$" or "%"
    CodePacket,     // 0x81 and four code bytes
    PulseTrain,     // 0x03, 16-bit counts, the terminator 0xFFFF
    NotACommand,    // a byte that begins no command
    CutShort,       // a packet that ended before it was whole
};

struct LinkCommand {
    LinkCommandKind kind = LinkCommandKind::NotACommand;
    std::vector<uint8_t> bytes;  // all of it, the command byte first
    // Code packets and pulse trains: the 30-character code pattern, empty when the train stands
    // for none (then `problem` says why). A cut-short packet: what it lacks.
    std::string pattern;
    std::string problem;
};

class LinkCommandDecoder {
  public:
    // Takes the next byte; true with `command` filled when that byte completes one.
    bool Take(uint8_t byte, LinkCommand& command);
    // The line broke (the port was closed, the record ends): true with a cut-short `command`
    // when a packet was in progress. The next byte begins a command.
    bool Break(LinkCommand& command);
    // Whether the bytes taken so far end inside a command.
    bool InCommand() const { return expecting != Expecting::Command; }

  private:
    enum class Expecting { Command, ConfigurationArgument, CodeBytes, PulseBytes };
    Expecting expecting = Expecting::Command;
    std::vector<uint8_t> packet;
};

// Bytes as upper-case hex pairs with blanks between ("81 0A FF"), `count` of them from `from`.
std::string HexBytes(const std::vector<uint8_t>& bytes, size_t from = 0,
                     size_t count = static_cast<size_t>(-1));
