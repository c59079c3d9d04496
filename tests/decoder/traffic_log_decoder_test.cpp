// Traffic logs read back as commands, replies and key events, whole and damaged.
#include "decoder/traffic_log_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "irlink/ir_encoding.h"
#include "keyboard/fm77av_keys.h"

namespace {

// A log written record by record, as the link writes it.
struct Log {
    std::vector<uint8_t> bytes;
    // Each value gets its own tag byte in front, so a log is a run of two-byte records and a
    // record's number is its byte offset divided by two. `Record('X', {1, 2})` therefore makes two
    // records, and an empty list adds nothing. The reference returned lets calls be chained.
    Log& Record(uint8_t tag, const std::vector<uint8_t>& values) {
        for (uint8_t value : values) {
            bytes.push_back(tag);
            bytes.push_back(value);
        }
        return *this;
    }
    // The value of an ordinary D record is the letter itself. Any other value shows in the decoded
    // text, as 'x' does with "value 78".
    Log& D() { return Record('D', {'D'}); }
    Log& P(uint8_t port) { return Record('P', {port}); }
    Log& S(const std::vector<uint8_t>& values) { return Record('S', values); }
    // Sent and received text.
    Log& Text(const std::string& text) { return Record('S', {text.begin(), text.end()}); }
    // The two iterators in braces select the vector's range constructor, because they do not
    // convert to bytes. `{port}` above is a list of one element instead.
    Log& R(const std::string& text) { return Record('R', {text.begin(), text.end()}); }
    // Adds one byte without a tag, which makes the log's length odd. Records appended after it
    // would be read with tags and values swapped.
    Log& Raw(uint8_t byte) {
        bytes.push_back(byte);
        return *this;
    }
};

// "record tag: text" for each decoded line.
std::vector<std::string> Decoded(const std::vector<uint8_t>& log) {
    std::vector<std::string> lines;
    for (const DecodedLine& line : DecodeTrafficLog(log)) {
        // The number is that of the record where the line starts, so it jumps by the length of the
        // item before it. A line without text still ends in ": ".
        lines.push_back(std::to_string(line.record) + " " + line.tag + ": " + line.text);
    }
    return lines;
}

// The device's short form: the byte 0x81 and the packed code, five bytes in all, so each such
// packet takes five records.
std::vector<uint8_t> CodePacket(bool press, Fm77avKey key) {
    std::vector<uint8_t> packet{0x81};
    const std::vector<uint8_t> code = PackCode(KeyPattern(press, key));
    packet.insert(packet.end(), code.begin(), code.end());
    return packet;
}

// The long form, 0x03 and a pulse train. Its length is not fixed, so the decoder has to find the
// end from the bytes themselves.
std::vector<uint8_t> PulsePacket(bool press, Fm77avKey key) {
    std::vector<uint8_t> packet{0x03};
    const std::vector<uint8_t> train = BuildPulseTrain(SamplerForm(KeyPattern(press, key)), false);
    packet.insert(packet.end(), train.begin(), train.end());
    return packet;
}

TEST(TrafficLogDecoder, ABringUpAndAKeyStrokeReadAsTheirCommandsAndReplies) {
    Log log;
    // Records 0 to 2 are the closes and the port, 3 to 7 the five zeros, 8 the "R" and 9 to 10 its
    // "OK". Counting on like this gives every number expected below.
    log.D().D().P(2).S({0, 0, 0, 0, 0}).Text("R").R("OK").Text("V").R("A277").Text("S").R("S77");
    log.S({0x05, 0x00}).Text("$").Text("%");
    log.S(CodePacket(true, Fm77av::A)).S(CodePacket(false, Fm77av::A));
    // The pulse packet starts at record 34 and the "C" is expected at 91, so the packet is 57
    // bytes long. A change to the pulse encoding moves the last two numbers.
    log.S(PulsePacket(true, Fm77av::LEFT_SHIFT)).R("C").D();
    EXPECT_EQ(Decoded(log.bytes), (std::vector<std::string>{
                                      "0 disconnect: ",
                                      "1 disconnect: ",
                                      "2 port: 2",
                                      "3 sent: 5 zero bytes",
                                      "8 sent: reset",
                                      "9 received: reply \"OK\"",
                                      "11 sent: version query",
                                      "12 received: version \"A277\"",
                                      "16 sent: sampler mode",
                                      "17 received: sampler version \"S77\"",
                                      "20 sent: configuration 05 00",
                                      "22 sent: configuration \"$\"",
                                      "23 sent: configuration \"%\"",
                                      "24 sent: press A",
                                      "29 sent: release A",
                                      "34 sent: press LEFT_SHIFT (pulse train)",
                                      "91 received: confirmation \"C\"",
                                      "92 disconnect: ",
                                  }));
}

TEST(TrafficLogDecoder, EveryKeysPressAndReleaseDecodeInBothDeviceForms) {
    for (Fm77avKey key = 1; key <= Fm77av::LAST_KEY; ++key) {
        for (bool press : {true, false}) {
            const std::string event = (press ? "press " : "release ") + KeyName(key);
            Log log;
            // The two packets follow each other with no other record between them, so this also
            // checks that the decoder ends the first one at the right byte.
            log.S(CodePacket(press, key)).S(PulsePacket(press, key));
            const std::vector<DecodedLine> lines = DecodeTrafficLog(log.bytes);
            // Must stop the test on a wrong count, because the next two lines index the result.
            ASSERT_EQ(lines.size(), 2u) << event;
            EXPECT_EQ(lines[0].text, event);
            EXPECT_EQ(lines[1].text, event + " (pulse train)");
        }
    }
}

struct DamagedCase {
    const char* what;
    std::vector<uint8_t> log;
    std::vector<std::string> lines;
};

TEST(TrafficLogDecoder, DamagedLogsShowWhatCannotBeDecodedAsHexWithTheReason) {
    std::vector<uint8_t> overlong{0x03};
    // Keeps the leading 0x03 and fills up to 516 bytes with 0x01. The decoder gives up after 514
    // of them, which leaves records 514 and 515 to be reported as "01 01: not a command".
    overlong.resize(1 + 512 + 3, 0x01);
    const std::string overlongHex =
        "03 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 "
        "01 01 01 ... (514 bytes)";
    // Expected lines are in order of their first record, yet each direction is joined across the
    // other. In the last case the "O" is record 2 and the "K" record 4, with a sent "R" between
    // them: the reply is listed at 2 and the reset at 3. A close, in contrast, ends an unfinished
    // packet, as the case with 81 0A 0B shows. In the unknown code the first byte after 0x81 is
    // the lowest one, and the pattern is written from its lowest bit.
    const DamagedCase cases[] = {
        {"empty", {}, {}},
        {"odd length",
         Log().D().Text("V").Raw('S').bytes,
         {"0 disconnect: ", "1 sent: version query",
          "2 odd byte: 53: the log ends inside a record"}},
        {"unknown tags",
         Log().Text("V").Record('X', {1, 2}).R("OK").bytes,
         {"0 sent: version query", "1 unknown: 58 01 58 02: no record of a tag D, P, S or R",
          "3 received: reply \"OK\""}},
        {"a D record with another value",
         Log().Record('D', {'x'}).bytes,
         {"0 disconnect: value 78"}},
        {"a code packet cut short by a close",
         Log().S({0x81, 0x0A, 0x0B}).D().Text("V").bytes,
         {"0 sent: 81 0A 0B: code packet cut short (3 of 5 bytes)",
          "3 disconnect: ", "4 sent: version query"}},
        {"a code packet cut short by the end",
         Log().Text("V").S({0x81, 0x0A}).bytes,
         {"0 sent: version query", "1 sent: 81 0A: code packet cut short (2 of 5 bytes)"}},
        {"a pulse train cut short",
         Log().S({0x03, 0x09, 0x30, 0xFF}).P(1).bytes,
         {"0 sent: 03 09 30 FF: pulse train cut short (no terminator)", "4 port: 1"}},
        {"a configuration cut short",
         Log().S({0x05}).bytes,
         {"0 sent: 05: configuration without its argument"}},
        {"a log that begins inside a packet",
         Log().S({0x12, 0x34}).S({0x5A}).Text("V").bytes,
         {"0 sent: 12 34 5A: not a command", "3 sent: version query"}},
        {"a pulse train that is no key's",
         Log().S({0x03, 0xFF, 0x00, 0xFF, 0xFF}).bytes,
         {"0 sent: 03 FF 00 FF FF: the train is longer than 40 slots"}},
        {"a code that is no key's",
         Log().S({0x81, 0x01, 0x00, 0x00, 0x00}).bytes,
         {"0 sent: 81 01 00 00 00: unknown code 0x00000001 (pattern "
          "100000000000000000000000000000)"}},
        {"a pulse train without terminator",
         Log().S(overlong).bytes,
         {"0 sent: " + overlongHex + ": pulse train without terminator",
          "514 sent: 01 01: not a command"}},
        {"noise among the replies",
         Log().R("xyO").Text("R").R("K?").R("A27").bytes,
         {"0 received: 78 79: not a reply", "2 received: reply \"OK\"", "3 sent: reset",
          "5 received: 3F 41 32 37: not a reply"}},
    };
    for (const DamagedCase& damaged : cases) {
        // Names the case in a failure message. With EXPECT below, the remaining cases still run.
        SCOPED_TRACE(damaged.what);
        EXPECT_EQ(Decoded(damaged.log), damaged.lines);
    }
}

TEST(TrafficLogDecoder, LinesShowTheRecordNumberAndTagInColumns) {
    // The number is right-aligned in six columns and followed by two blanks. The tag is padded to
    // nine and followed by one blank, so "disconnect", with ten letters, pushes its text one
    // column to the right. Without text there are no trailing blanks.
    EXPECT_EQ(FormatDecodedLine({12, "sent", "press A"}), "    12  sent      press A");
    EXPECT_EQ(FormatDecodedLine({0, "disconnect", ""}), "     0  disconnect");
    EXPECT_EQ(FormatDecodedLine({3, "disconnect", "value 58"}), "     3  disconnect value 58");
    EXPECT_EQ(FormatDecodedLine({9, "odd byte", "53: the log ends inside a record"}),
              "     9  odd byte  53: the log ends inside a record");
}

}  // namespace
