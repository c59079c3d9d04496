#include "decoder/traffic_log_decoder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "decoder/key_event_decoder.h"
#include "decoder/link_command_decoder.h"

namespace {

// Runs of bytes that decode to nothing are shown in part: a wrong file can be megabytes.
constexpr size_t kMaxHexShown = 32;

std::string ShownHex(const std::vector<uint8_t>& bytes) {
    std::string text = HexBytes(bytes, 0, kMaxHexShown);
    if (bytes.size() > kMaxHexShown) {
        text += " ... (" + std::to_string(bytes.size()) + " bytes)";
    }
    return text;
}

std::string Quoted(const std::vector<uint8_t>& bytes, size_t count) {
    return "\"" + std::string(bytes.begin(), bytes.begin() + static_cast<long>(count)) + "\"";
}

bool AreDigits(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
        if (!std::isdigit(bytes[i])) {
            return false;
        }
    }
    return true;
}

std::string DescribeKeyCommand(const LinkCommand& command, const char* form) {
    Fm77avKey key = 0;
    bool press = false;
    if (!command.pattern.empty() && KeyEventOfPattern(command.pattern, key, press)) {
        return (press ? "press " : "release ") + KeyName(key) + form;
    }
    const std::string why =
        command.pattern.empty() ? command.problem : DescribeKeyEvent(command.pattern);
    return ShownHex(command.bytes) + ": " + why;
}

class TrafficLogReader {
  public:
    std::vector<DecodedLine> lines;

    void Record(size_t index, uint8_t tag, uint8_t value) {
        if (tag != 'S') {
            EndSentRuns();
        }
        if (tag != 'R') {
            FlushReplies(tag != 'S');
        }
        if (tag != 'D' && tag != 'P' && tag != 'S' && tag != 'R') {
            if (unknown.empty()) {
                unknownStart = index;
            }
            unknown.push_back(tag);
            unknown.push_back(value);
            return;
        }
        FlushUnknown();
        switch (tag) {
            case 'D':
                BreakCommands();
                Emit(index, "disconnect", value == 'D' ? "" : "value " + HexBytes({value}));
                break;
            case 'P':
                BreakCommands();
                Emit(index, "port", std::to_string(value));
                break;
            case 'S':
                Sent(index, value);
                break;
            case 'R':
                Received(index, value);
                break;
        }
    }

    void End(const std::vector<uint8_t>& log) {
        EndSentRuns();
        FlushReplies(true);
        FlushUnknown();
        BreakCommands();
        if (log.size() % 2 == 1) {
            Emit(log.size() / 2, "odd byte",
                 HexBytes({log.back()}) + ": the log ends inside a record");
        }
    }

  private:
    void Emit(size_t record, const std::string& tag, const std::string& text) {
        lines.push_back({record, tag, text});
    }

    // Sent bytes.
    void Sent(size_t index, uint8_t byte) {
        if (!commands.InCommand()) {
            commandStart = index;
        }
        LinkCommand command;
        if (commands.Take(byte, command)) {
            SentCommand(command);
        }
    }

    void SentCommand(const LinkCommand& command) {
        if (command.kind == LinkCommandKind::Zero) {
            EndNotACommand();
            if (zeros == 0) {
                zerosStart = commandStart;
            }
            ++zeros;
            return;
        }
        if (command.kind == LinkCommandKind::NotACommand) {
            EndZeros();
            if (notACommand.empty()) {
                notACommandStart = commandStart;
            }
            notACommand.push_back(command.bytes[0]);
            return;
        }
        EndSentRuns();
        Emit(commandStart, "sent", DescribeCommand(command));
    }

    static std::string DescribeCommand(const LinkCommand& command) {
        switch (command.kind) {
            case LinkCommandKind::Reset:
                return "reset";
            case LinkCommandKind::VersionQuery:
                return "version query";
            case LinkCommandKind::SamplerMode:
                return "sampler mode";
            case LinkCommandKind::Configuration:
                return command.bytes.size() == 2 ? "configuration " + HexBytes(command.bytes)
                                                 : "configuration " + Quoted(command.bytes, 1);
            case LinkCommandKind::CodePacket:
                return DescribeKeyCommand(command, "");
            case LinkCommandKind::PulseTrain:
                return DescribeKeyCommand(command, " (pulse train)");
            default:
                return ShownHex(command.bytes) + ": " + command.problem;
        }
    }

    void BreakCommands() {
        LinkCommand command;
        if (commands.Break(command)) {
            Emit(commandStart, "sent", DescribeCommand(command));
        }
    }

    void EndZeros() {
        if (zeros > 0) {
            Emit(zerosStart, "sent",
                 std::to_string(zeros) + (zeros == 1 ? " zero byte" : " zero bytes"));
            zeros = 0;
        }
    }

    void EndNotACommand() {
        if (!notACommand.empty()) {
            Emit(notACommandStart, "sent", ShownHex(notACommand) + ": not a command");
            notACommand.clear();
        }
    }

    void EndSentRuns() {
        EndZeros();
        EndNotACommand();
    }

    // Received bytes: replies may arrive split over several reads, so a reply's beginning waits
    // for the rest (also across what is sent meanwhile).
    void Received(size_t index, uint8_t byte) {
        reply.push_back(byte);
        replyRecords.push_back(index);
        ScanReplies(false);
    }

    // How many bytes a reply that begins with `first` has; 0 when none begins so.
    static size_t ReplyLength(uint8_t first) {
        switch (first) {
            case 'O':
                return 2;
            case 'V':
            case 'A':
                return 4;
            case 'S':
                return 3;
            case 'C':
                return 1;
            default:
                return 0;
        }
    }

    void ScanReplies(bool final) {
        while (!reply.empty()) {
            const size_t length = ReplyLength(reply[0]);
            if (length > reply.size() && !final) {
                return;
            }
            std::string text;
            if (length != 0 && length <= reply.size()) {
                if (reply[0] == 'O' && reply[1] == 'K') {
                    text = "reply \"OK\"";
                } else if ((reply[0] == 'V' || reply[0] == 'A') && AreDigits(reply, 1, 4)) {
                    text = "version " + Quoted(reply, 4);
                } else if (reply[0] == 'S' && AreDigits(reply, 1, 3)) {
                    text = "sampler version " + Quoted(reply, 3);
                } else if (reply[0] == 'C') {
                    text = "confirmation \"C\"";
                }
            }
            if (text.empty()) {
                if (junk.empty()) {
                    junkStart = replyRecords[0];
                }
                junk.push_back(reply[0]);
                Consume(1);
                continue;
            }
            EndJunk();
            Emit(replyRecords[0], "received", text);
            Consume(length);
        }
    }

    void Consume(size_t count) {
        reply.erase(reply.begin(), reply.begin() + static_cast<long>(count));
        replyRecords.erase(replyRecords.begin(), replyRecords.begin() + static_cast<long>(count));
    }

    void EndJunk() {
        if (!junk.empty()) {
            Emit(junkStart, "received", ShownHex(junk) + ": not a reply");
            junk.clear();
        }
    }

    // `final`: the line broke, so a reply begun is all there will be of it.
    void FlushReplies(bool final) {
        if (final) {
            ScanReplies(true);
        }
        EndJunk();
    }

    void FlushUnknown() {
        if (!unknown.empty()) {
            Emit(unknownStart, "unknown", ShownHex(unknown) + ": no record of a tag D, P, S or R");
            unknown.clear();
        }
    }

    LinkCommandDecoder commands;
    size_t commandStart = 0;
    size_t zeros = 0;
    size_t zerosStart = 0;
    std::vector<uint8_t> notACommand;
    size_t notACommandStart = 0;
    std::vector<uint8_t> reply;
    std::vector<size_t> replyRecords;
    std::vector<uint8_t> junk;
    size_t junkStart = 0;
    std::vector<uint8_t> unknown;
    size_t unknownStart = 0;
};

}  // namespace

std::vector<DecodedLine> DecodeTrafficLog(const std::vector<uint8_t>& log) {
    TrafficLogReader reader;
    for (size_t i = 0; i + 1 < log.size(); i += 2) {
        reader.Record(i / 2, log[i], log[i + 1]);
    }
    reader.End(log);
    // A packet cut short is known only at the break, a split reply only once it is whole; each
    // line belongs where its first record is.
    std::stable_sort(
        reader.lines.begin(), reader.lines.end(),
        [](const DecodedLine& a, const DecodedLine& b) { return a.record < b.record; });
    return reader.lines;
}

std::string FormatDecodedLine(const DecodedLine& line) {
    char head[40];
    std::snprintf(head, sizeof head, "%6zu  %-10s", line.record, line.tag.c_str());
    std::string text = head;
    if (line.text.empty()) {
        while (!text.empty() && text.back() == ' ') {
            text.pop_back();
        }
        return text;
    }
    return text + line.text;
}
