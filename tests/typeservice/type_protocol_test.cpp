// The socket's protocol: every message survives the trip whatever pieces the stream comes in,
// and each kind of fault ends the stream with a reason before anything past it is taken.
#include "typeservice/type_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds the stream to a fresh reader in pieces of at most `piece` bytes and collects the messages
// in order. `piece` must not be 0, or the loop would never advance. The reader's problem is copied
// at the end, empty if there was none.
std::vector<TypeMessage> ReadAll(TypeProtocolSide side, const std::vector<uint8_t>& stream,
                                 size_t piece, std::string* problem = nullptr) {
    TypeMessageReader reader(side);
    std::vector<TypeMessage> messages;
    for (size_t at = 0; at < stream.size(); at += piece) {
        // The last piece may be shorter: 10 bytes in pieces of 3 go in as 3, 3, 3 and 1.
        reader.Take(stream.data() + at, std::min(piece, stream.size() - at));
        // One piece can complete several messages, so the reader is emptied before it gets more.
        while (std::optional<TypeMessage> message = reader.Next()) {
            messages.push_back(std::move(*message));
        }
    }
    if (problem != nullptr) {
        *problem = reader.Problem();
    }
    return messages;
}

// Nothing separates the frames; the reader must find each border from the length in the header.
std::vector<uint8_t> Concatenated(const std::vector<TypeMessage>& messages) {
    std::vector<uint8_t> stream;
    for (const TypeMessage& message : messages) {
        const std::vector<uint8_t> frame = EncodeTypeMessage(message);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}

TEST(TypeProtocol, EveryMessageComesThroughWholeInAnyPieces) {
    // The text holds bytes above 0x7F, a carriage return and a zero, so it would not survive being
    // treated as a C string. The empty text and the stop cover the smallest payloads.
    const std::vector<TypeMessage> fromClient = {
        TypeMessages::TypeRequest{true, {'1', '0', ' ', 0x82, 0xa0, '\r', 0}},
        TypeMessages::TypeRequest{false, {}},
        TypeMessages::StopRequest{},
    };
    // The first progress number does not fit in 32 bits, so a field cut to four bytes would show
    // here.
    const std::vector<TypeMessage> fromInstance = {
        TypeMessages::Started{},
        TypeMessages::Progress{123456789012, 65000},
        TypeMessages::Ended{TypeOutcome::StoppedByInstance, 7, 1},
        TypeMessages::Ended{TypeOutcome::Replaced, 7, 1, 3},
        TypeMessages::Refused{"Another client is typing."},
        TypeMessages::Refused{""},
    };
    // Pieces of 1 split every header and number, pieces of 3 fall out of step with the eight-byte
    // header, and 1000 holds either stream whole.
    for (const size_t piece : {size_t{1}, size_t{3}, size_t{1000}}) {
        SCOPED_TRACE(piece);
        // The side given is the one that reads: the instance takes the client's messages, and the
        // client the instance's.
        EXPECT_EQ(ReadAll(TypeProtocolSide::Instance, Concatenated(fromClient), piece), fromClient);
        EXPECT_EQ(ReadAll(TypeProtocolSide::Client, Concatenated(fromInstance), piece),
                  fromInstance);
    }
}

TEST(TypeProtocol, TheFrameIsTheWrittenLayout) {
    // The header is 'F', '7', the version, the kind and a four-byte length, high byte first. The
    // length 3 counts the options byte and the two letters.
    EXPECT_EQ(EncodeTypeMessage(TypeMessages::TypeRequest{true, {'A', 'B'}}),
              (std::vector<uint8_t>{'F', '7', 1, 1, 0, 0, 0, 3, 0x01, 'A', 'B'}));
    // The 17 bytes are one for the outcome and eight each for the position and the elapsed time,
    // high byte first, so 0x0102 ends in 1, 2.
    EXPECT_EQ(EncodeTypeMessage(TypeMessages::Ended{TypeOutcome::DeviceFailed, 0x0102, 0x03}),
              (std::vector<uint8_t>{'F', '7', 1, 18, 0, 0, 0, 17, 1, 0, 0, 0, 0,
                                    0,   0,   1, 2,  0, 0, 0, 0,  0, 0, 0, 3}));
    // A replaced text's end says by what, in one more byte; no other end has it.
    EXPECT_EQ(EncodeTypeMessage(TypeMessages::Ended{TypeOutcome::Replaced, 0x0102, 0x03, 3}),
              (std::vector<uint8_t>{'F', '7', 1, 18, 0, 0, 0, 18, 4, 0, 0, 0, 0,
                                    0,   0,   1, 2,  0, 0, 0, 0,  0, 0, 0, 3, 3}));
    // The 3 given here is not written, because the outcome is not Replaced.
    EXPECT_EQ(EncodeTypeMessage(TypeMessages::Ended{TypeOutcome::Typed, 1, 1, 3}).size(),
              kTypeFrameHeaderBytes + 17);
    // A reason is one line's worth.
    const std::vector<uint8_t> longReason =
        EncodeTypeMessage(TypeMessages::Refused{std::string(5000, 'x')});
    // The encoder cuts an overlong reason to the bound instead of failing, so the reader at the
    // other end can still take it.
    EXPECT_EQ(longReason.size(), kTypeFrameHeaderBytes + kMaxRefusalBytes);
}

// Builds a header alone, with any version, kind and claimed length, which EncodeTypeMessage would
// not produce. A length of 1025 becomes 0, 0, 4, 1.
std::vector<uint8_t> Header(uint8_t version, uint8_t kind, uint32_t length) {
    return {'F',
            '7',
            version,
            kind,
            static_cast<uint8_t>(length >> 24),
            static_cast<uint8_t>(length >> 16),
            static_cast<uint8_t>(length >> 8),
            static_cast<uint8_t>(length)};
}

// Takes the first part by value and extends that copy, so the caller's vector stays as it was.
std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(TypeProtocol, AFaultEndsTheStreamWithItsReason) {
    // The largest payload allowed: the options byte plus the longest text. A header claiming one
    // byte more stands for a text of 16777217 bytes.
    const uint32_t largest = static_cast<uint32_t>(1 + kMaxTypeRequestTextBytes);
    struct Fault {
        const char* name;
        TypeProtocolSide side;
        std::vector<uint8_t> bytes;
        const char* problem;  // a part of the reason
    };
    // Where the payload is one repeated byte, the first is read as the outcome. Seventeen 4s are a
    // replaced end lacking its last byte, eighteen 1s a device failure with one too many, and
    // seventeen 9s an outcome that does not exist.
    const Fault faults[] = {
        {"another program's bytes",
         TypeProtocolSide::Instance,
         {'G', 'E', 'T', ' ', '/'},
         "not a message of fm77av-keyboard's"},
        {"another version", TypeProtocolSide::Instance, Header(2, 1, 1), "protocol version 2"},
        {"unknown kind", TypeProtocolSide::Instance, Header(1, 99, 0), "kind 99"},
        {"the instance's words sent to it", TypeProtocolSide::Instance, Header(1, 16, 0),
         "kind 16, which is not taken here"},
        {"a client's words sent to a client", TypeProtocolSide::Client, Header(1, 1, 1),
         "kind 1, which is not taken here"},
        // Known from the header alone: nothing of the text has to come.
        {"a text past the bound", TypeProtocolSide::Instance, Header(1, 1, largest + 1),
         "a text of 16777217 bytes, more than the 16777216 that can be typed"},
        {"a request without its options", TypeProtocolSide::Instance, Header(1, 1, 0),
         "kind 1 with 0 bytes"},
        {"a stop with a payload", TypeProtocolSide::Instance, Join(Header(1, 2, 1), {0}),
         "kind 2 with 1 bytes"},
        {"options unknown", TypeProtocolSide::Instance, Join(Header(1, 1, 2), {0x02, 'A'}),
         "options this program does not know"},
        {"a short progress", TypeProtocolSide::Client, Header(1, 17, 15), "kind 17 with 15"},
        {"an unknown end", TypeProtocolSide::Client,
         Join(Header(1, 18, 17), std::vector<uint8_t>(17, 9)), "end of typing of unknown kind 9"},
        {"a replaced end without by what", TypeProtocolSide::Client,
         Join(Header(1, 18, 17), std::vector<uint8_t>(17, 4)), "end of typing of 17 bytes"},
        {"another end with a byte more", TypeProtocolSide::Client,
         Join(Header(1, 18, 18), std::vector<uint8_t>(18, 1)), "end of typing of 18 bytes"},
        {"a reason past the bound", TypeProtocolSide::Client, Header(1, 19, 1025),
         "kind 19 with 1025"},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        // A sound message before it comes through; one after it does not.
        const TypeMessage sound = fault.side == TypeProtocolSide::Instance
                                      ? TypeMessage{TypeMessages::StopRequest{}}
                                      : TypeMessage{TypeMessages::Started{}};
        // The sound message must be of a kind this side accepts, otherwise it would be a fault
        // itself.
        std::vector<uint8_t> stream = Join(EncodeTypeMessage(sound), fault.bytes);
        stream = Join(stream, EncodeTypeMessage(sound));
        std::string problem;
        // Byte by byte, the first message is complete and taken out before the reader meets the
        // fault.
        const std::vector<TypeMessage> messages = ReadAll(fault.side, stream, 1, &problem);
        // Exactly one message: the copy behind the fault must not come out, even though it is well
        // formed.
        EXPECT_EQ(messages, std::vector<TypeMessage>{sound});
        EXPECT_NE(problem.find(fault.problem), std::string::npos) << problem;
    }
}

TEST(TypeProtocol, TheLargestTextIsTakenAndHeldOnlyOnce) {
    std::vector<uint8_t> text(kMaxTypeRequestTextBytes, 'A');
    const std::vector<uint8_t> frame = EncodeTypeMessage(TypeMessages::TypeRequest{false, text});
    TypeMessageReader reader(TypeProtocolSide::Instance);
    // All but the last byte: the reader has to wait without giving a message or reporting a
    // problem.
    reader.Take(frame.data(), frame.size() - 1);
    EXPECT_FALSE(reader.Next().has_value());
    EXPECT_TRUE(reader.Problem().empty());
    reader.Take(frame.data() + frame.size() - 1, 1);
    const std::optional<TypeMessage> message = reader.Next();
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(std::get<TypeMessages::TypeRequest>(*message).text.size(), text.size());
    // Once the message is handed over, the reader keeps none of its 16 MiB.
    EXPECT_EQ(reader.Buffered(), 0u);
}

}  // namespace
