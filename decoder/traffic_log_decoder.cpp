#include "decoder/traffic_log_decoder.h"

#include <cctype>
#include <cstdio>
#include <deque>
#include <memory>
#include <utility>

#include "decoder/key_event_decoder.h"
#include "decoder/link_command_decoder.h"

namespace {

// Runs of bytes that decode to nothing are shown in part: a wrong file can be megabytes.
constexpr size_t kMaxHexShown = 32;

std::string ShownHex(const std::vector<uint8_t>& bytes, size_t count) {
    std::string text = HexBytes(bytes, 0, kMaxHexShown);
    if (count > kMaxHexShown) {
        text += " ... (" + std::to_string(count) + " bytes)";
    }
    return text;
}

std::string ShownHex(const std::vector<uint8_t>& bytes) {
    return ShownHex(bytes, bytes.size());
}

// A run of bytes that decode to nothing, of any length: only what is shown of it is kept.
class ByteRun {
  public:
    bool Empty() const { return count == 0; }
    size_t Start() const { return start; }
    void Add(size_t record, uint8_t byte) {
        if (count == 0) {
            start = record;
        }
        if (shown.size() < kMaxHexShown) {
            shown.push_back(byte);
        }
        ++count;
    }
    std::string Hex() const { return ShownHex(shown, count); }
    void Clear() {
        shown.clear();
        count = 0;
    }

  private:
    size_t start = 0;
    size_t count = 0;
    std::vector<uint8_t> shown;
};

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

// The lines fall into three tracks, each read by its own rules from the records: what was sent
// (with the disconnects and ports that break it), what was received, and records of no known tag
// (with a last odd byte). Within a track the lines come in the order of their first records;
// across tracks they do not (a packet cut short is known only at the break, a split reply only
// once it is whole), so each track is read by a reader of its own and the lines are merged.
enum class Track { Sent, Received, Unknown };

class TrafficLogReader {
  public:
    explicit TrafficLogReader(Track read) : track(read) {}

    // The lines found so far, oldest first; the merge takes them from the front.
    std::deque<DecodedLine> lines;

    void Record(size_t index, uint8_t tag, uint8_t value) {
        if (tag != 'S' && Reads(Track::Sent)) {
            EndSentRuns();
        }
        if (tag != 'R' && Reads(Track::Received)) {
            FlushReplies(tag != 'S');
        }
        if (tag != 'D' && tag != 'P' && tag != 'S' && tag != 'R') {
            if (Reads(Track::Unknown)) {
                unknown.Add(index, tag);
                unknown.Add(index, value);
            }
            return;
        }
        if (Reads(Track::Unknown)) {
            FlushUnknown();
        }
        switch (tag) {
            case 'D':
                if (Reads(Track::Sent)) {
                    BreakCommands();
                    Emit(index, "disconnect", value == 'D' ? "" : "value " + HexBytes({value}));
                }
                break;
            case 'P':
                if (Reads(Track::Sent)) {
                    BreakCommands();
                    Emit(index, "port", std::to_string(value));
                }
                break;
            case 'S':
                if (Reads(Track::Sent)) {
                    Sent(index, value);
                }
                break;
            case 'R':
                if (Reads(Track::Received)) {
                    Received(index, value);
                }
                break;
        }
    }

    void End(const uint8_t* log, size_t size) {
        if (Reads(Track::Sent)) {
            EndSentRuns();
        }
        if (Reads(Track::Received)) {
            FlushReplies(true);
        }
        if (Reads(Track::Unknown)) {
            FlushUnknown();
        }
        if (Reads(Track::Sent)) {
            BreakCommands();
        }
        if (size % 2 == 1 && Reads(Track::Unknown)) {
            Emit(size / 2, "odd byte",
                 HexBytes({log[size - 1]}) + ": the log ends inside a record");
        }
    }

  private:
    bool Reads(Track kind) const { return track == kind; }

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
            notACommand.Add(commandStart, command.bytes[0]);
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
        if (!notACommand.Empty()) {
            Emit(notACommand.Start(), "sent", notACommand.Hex() + ": not a command");
            notACommand.Clear();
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
                junk.Add(replyRecords[0], reply[0]);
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
        if (!junk.Empty()) {
            Emit(junk.Start(), "received", junk.Hex() + ": not a reply");
            junk.Clear();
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
        if (!unknown.Empty()) {
            Emit(unknown.Start(), "unknown", unknown.Hex() + ": no record of a tag D, P, S or R");
            unknown.Clear();
        }
    }

    Track track;

    LinkCommandDecoder commands;
    size_t commandStart = 0;
    size_t zeros = 0;
    size_t zerosStart = 0;
    ByteRun notACommand;
    // At most one reply's bytes wait here: the longest is four.
    std::vector<uint8_t> reply;
    std::vector<size_t> replyRecords;
    ByteRun junk;
    ByteRun unknown;
};

// One track's reader and how far it has read.
struct TrackReading {
    TrafficLogReader reader;
    size_t next = 0;
    bool ended = false;
};

}  // namespace

struct TrafficLogLines::Readings {
    TrackReading tracks[3] = {{TrafficLogReader(Track::Sent)},
                              {TrafficLogReader(Track::Received)},
                              {TrafficLogReader(Track::Unknown)}};
};

TrafficLogLines::TrafficLogLines(const uint8_t* log, size_t size)
    : bytes(log), length(size), readings(std::make_unique<Readings>()) {}

TrafficLogLines::~TrafficLogLines() = default;

bool TrafficLogLines::Next(DecodedLine& line) {
    TrackReading* earliest = nullptr;
    for (TrackReading& track : readings->tracks) {
        // Each record adds a few lines at most: the track's next line is never far ahead in
        // what it holds, however far ahead in the log.
        while (track.reader.lines.empty() && !track.ended) {
            if (track.next + 1 < length) {
                track.reader.Record(track.next / 2, bytes[track.next], bytes[track.next + 1]);
                track.next += 2;
            } else {
                track.reader.End(bytes, length);
                track.ended = true;
            }
        }
        // No two tracks share a record: each record's tag belongs to one of them.
        if (!track.reader.lines.empty() &&
            (earliest == nullptr ||
             track.reader.lines.front().record < earliest->reader.lines.front().record)) {
            earliest = &track;
        }
    }
    if (earliest == nullptr) {
        return false;
    }
    line = std::move(earliest->reader.lines.front());
    earliest->reader.lines.pop_front();
    return true;
}

std::vector<DecodedLine> DecodeTrafficLog(const std::vector<uint8_t>& log) {
    std::vector<DecodedLine> lines;
    TrafficLogLines reading(log.data(), log.size());
    DecodedLine line;
    while (reading.Next(line)) {
        lines.push_back(std::move(line));
    }
    return lines;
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
    // A tag that fills its column ("disconnect") still stands apart from the text.
    if (text.back() != ' ') {
        text += ' ';
    }
    return text + line.text;
}
