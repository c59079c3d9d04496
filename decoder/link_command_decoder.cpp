/*
 * Runs a byte-at-a-time state machine over what is sent to the transceiver. Single-byte commands
 * complete at once; a longer one collects in `packet` while `expecting` says which ending to look
 * for. Completion, overflow and a break each hand the bytes to the command and return to the state
 * where the next byte begins a new one.
 */
#include "decoder/link_command_decoder.h"

#include <cstdio>

#include "decoder/key_event_decoder.h"

namespace {
// Far more than the 85 bytes of a 40-slot train: past it, the terminator was lost.
constexpr size_t kMaxPulseBytes = 512;

LinkCommand Finished(LinkCommandKind kind, std::vector<uint8_t> bytes) {
    LinkCommand command;
    command.kind = kind;
    command.bytes = std::move(bytes);
    return command;
}
}  // namespace

std::string HexBytes(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
    std::string text;
    // Comparing i - from keeps the default count, the largest size_t, from overflowing as from +
    // count could; a `from` past the end gives an empty text.
    for (size_t i = from; i < bytes.size() && i - from < count; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
        if (!text.empty()) {
            text += ' ';
        }
        text += hex;
    }
    return text;
}

bool LinkCommandDecoder::Take(uint8_t byte, LinkCommand& command) {
    switch (expecting) {
        case Expecting::Command:
            switch (byte) {
                case 0x00:
                    command = Finished(LinkCommandKind::Zero, {byte});
                    return true;
                case 'R':
                    command = Finished(LinkCommandKind::Reset, {byte});
                    return true;
                case 'V':
                    command = Finished(LinkCommandKind::VersionQuery, {byte});
                    return true;
                case 'S':
                    command = Finished(LinkCommandKind::SamplerMode, {byte});
                    return true;
                case '$':
                case '%':
                    command = Finished(LinkCommandKind::Configuration, {byte});
                    return true;
                case 0x05:
                    expecting = Expecting::ConfigurationArgument;
                    break;
                case 0x81:
                    expecting = Expecting::CodeBytes;
                    break;
                case 0x03:
                    expecting = Expecting::PulseBytes;
                    break;
                default:
                    command = Finished(LinkCommandKind::NotACommand, {byte});
                    return true;
            }
            // Reached only by the three bytes that open a longer packet; single-byte commands have
            // returned without touching `packet`.
            packet.assign(1, byte);
            return false;
        case Expecting::ConfigurationArgument:
            packet.push_back(byte);
            expecting = Expecting::Command;
            command = Finished(LinkCommandKind::Configuration, std::move(packet));
            // A moved-from vector has no guaranteed contents, so it is cleared explicitly.
            packet.clear();
            return true;
        case Expecting::CodeBytes:
            packet.push_back(byte);
            // Five counts the 0x81 itself, so four code bytes follow it whatever their values: an
            // 'R' or 0x00 among them is data.
            if (packet.size() < 5) {
                return false;
            }
            expecting = Expecting::Command;
            command = Finished(LinkCommandKind::CodePacket, std::move(packet));
            packet.clear();
            command.pattern = PatternFromCode(command.bytes.data() + 1);
            return true;
        case Expecting::PulseBytes:
            packet.push_back(byte);
            // Counts are pairs after the command byte; 0xFFFF in a pair's place ends the train.
            if (packet.size() % 2 == 1 && packet[packet.size() - 2] == 0xFF && byte == 0xFF) {
                // The size is odd only when a pair is whole, so in 03 00 FF FF 12 the two FF bytes
                // belong to different counts and the train goes on.
                expecting = Expecting::Command;
                command = Finished(LinkCommandKind::PulseTrain, std::move(packet));
                packet.clear();
                std::vector<int> counts;
                // Stops short of the terminator: for 03 01 02 FF FF only i = 1 passes, giving the
                // count 258. A train of 03 FF FF gives no counts.
                for (size_t i = 1; i + 2 < command.bytes.size(); i += 2) {
                    counts.push_back(command.bytes[i] * 256 + command.bytes[i + 1]);
                }
                command.pattern = PatternFromPulseCounts(counts, command.problem);
                return true;
            }
            // Checked after the terminator, so a train ending exactly at the limit still counts as
            // whole. Beyond it the bytes are given up as one cut-short command, and the following
            // byte is read as a new command even if it was meant as pulse data.
            if (packet.size() > 1 + kMaxPulseBytes) {
                expecting = Expecting::Command;
                command = Finished(LinkCommandKind::CutShort, std::move(packet));
                packet.clear();
                command.problem = "pulse train without terminator";
                return true;
            }
            return false;
    }
    return false;
}

bool LinkCommandDecoder::Break(LinkCommand& command) {
    // The state is reset first but remembered, since it alone tells which kind of packet was
    // interrupted. Between commands there is nothing to report and `command` stays untouched.
    const Expecting was = expecting;
    expecting = Expecting::Command;
    if (was == Expecting::Command) {
        return false;
    }
    command = Finished(LinkCommandKind::CutShort, std::move(packet));
    packet.clear();
    char problem[64];
    if (was == Expecting::ConfigurationArgument) {
        std::snprintf(problem, sizeof problem, "configuration without its argument");
    } else if (was == Expecting::CodeBytes) {
        // Counted from the command, as `packet` has been moved out; the 0x81 is included, so 81 0A
        // reads as 2 of 5.
        std::snprintf(problem, sizeof problem, "code packet cut short (%d of 5 bytes)",
                      static_cast<int>(command.bytes.size()));
    } else {
        std::snprintf(problem, sizeof problem, "pulse train cut short (no terminator)");
    }
    command.problem = problem;
    return true;
}
