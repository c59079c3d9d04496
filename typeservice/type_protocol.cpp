/*
 * Packs the messages between client and instance into frames and takes them out of a byte stream
 * again. EncodeTypeMessage builds a payload and Frame puts the header before it. At the other end
 * TypeMessageReader gathers bytes with Take, however they were cut up, and Next gives one whole
 * message at a time, or nothing when more bytes are needed. The side a reader is made for decides
 * which kinds it accepts. The first breach of the format is final: the problem text stays and
 * nothing more is read.
 */
#include "typeservice/type_protocol.h"

#include <type_traits>

namespace {

// These numbers go over the socket, so both sides must agree on them. The instance takes 1 and 2,
// the client 16 to 19.
enum Kind : uint8_t {
    kTypeRequest = 1,
    kStopRequest = 2,
    kStarted = 16,
    kProgress = 17,
    kEnded = 18,
    kRefused = 19,
};

constexpr uint8_t kBasicFlag = 0x01;

// Highest byte first: 300 in 4 bytes goes out as 0, 0, 1, 44. NumberAt reads it back the same way.
void PutNumber(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

uint64_t NumberAt(const uint8_t* bytes, int count) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

// The header is two marks, the version, the kind and the payload's length in 4 bytes, so a stop
// request is a header alone with length 0. Next reads the fields at these same offsets.
std::vector<uint8_t> Frame(uint8_t kind, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> out = {'F', '7', kTypeProtocolVersion, kind};
    out.reserve(kTypeFrameHeaderBytes + payload.size());
    PutNumber(out, payload.size(), 4);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Always 16 bytes, which is what PayloadBounds demands of a progress; an end has one byte before
// them.
std::vector<uint8_t> PositionPayload(int64_t position, int64_t elapsedMs) {
    std::vector<uint8_t> payload;
    PutNumber(payload, static_cast<uint64_t>(position), 8);
    PutNumber(payload, static_cast<uint64_t>(elapsedMs), 8);
    return payload;
}

// The payload's bounds of each kind a side takes; false for a kind it does not take.
bool PayloadBounds(TypeProtocolSide side, uint8_t kind, uint64_t& least, uint64_t& most) {
    if (side == TypeProtocolSide::Instance) {
        switch (kind) {
            case kTypeRequest:
                // The options byte is there even when the text is empty.
                least = 1;
                most = 1 + kMaxTypeRequestTextBytes;
                return true;
            case kStopRequest:
                least = most = 0;
                return true;
            default:
                return false;
        }
    }
    switch (kind) {
        case kStarted:
            least = most = 0;
            return true;
        case kProgress:
            least = most = 16;
            return true;
        case kEnded:
            // One byte of outcome and 16 of position and time, and one more when the text was
            // replaced.
            least = 17;
            most = 18;
            return true;
        case kRefused:
            least = 0;
            most = kMaxRefusalBytes;
            return true;
        default:
            return false;
    }
}

}  // namespace

std::vector<uint8_t> EncodeTypeMessage(const TypeMessage& message) {
    return std::visit(
        [](const auto& m) -> std::vector<uint8_t> {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, TypeMessages::TypeRequest>) {
                std::vector<uint8_t> payload;
                payload.reserve(1 + m.text.size());
                payload.push_back(m.basic ? kBasicFlag : 0);
                payload.insert(payload.end(), m.text.begin(), m.text.end());
                return Frame(kTypeRequest, payload);
            } else if constexpr (std::is_same_v<M, TypeMessages::StopRequest>) {
                return Frame(kStopRequest, {});
            } else if constexpr (std::is_same_v<M, TypeMessages::Started>) {
                return Frame(kStarted, {});
            } else if constexpr (std::is_same_v<M, TypeMessages::Progress>) {
                return Frame(kProgress, PositionPayload(m.position, m.elapsedMs));
            } else if constexpr (std::is_same_v<M, TypeMessages::Ended>) {
                std::vector<uint8_t> payload = {static_cast<uint8_t>(m.outcome)};
                const std::vector<uint8_t> rest = PositionPayload(m.position, m.elapsedMs);
                payload.insert(payload.end(), rest.begin(), rest.end());
                if (m.outcome == TypeOutcome::Replaced) {
                    payload.push_back(m.replacedBy);
                }
                return Frame(kEnded, payload);
            } else {
                // A longer reason is cut, as the reader would reject the whole message for its
                // length.
                const size_t length = std::min<size_t>(m.reason.size(), kMaxRefusalBytes);
                return Frame(kRefused,
                             std::vector<uint8_t>(m.reason.begin(), m.reason.begin() + length));
            }
        },
        message);
}

TypeMessageReader::TypeMessageReader(TypeProtocolSide readingSide) : side(readingSide) {}

void TypeMessageReader::Take(const uint8_t* bytes, size_t count) {
    if (!problem.empty() || count == 0) {
        return;
    }
    // What was read already goes before the buffer grows again.
    if (start > 0 && start * 2 >= buffer.size()) {
        // Moving the rest down only when at least half is used up keeps the copying small: with
        // 100 bytes held, 60 read ones are dropped and 40 moved, while 30 read ones stay for now.
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(start));
        start = 0;
    }
    buffer.insert(buffer.end(), bytes, bytes + count);
}

// Drops what is buffered and makes the reader deaf: Take and Next both return early once a problem
// is set.
bool TypeMessageReader::Fail(std::string what) {
    problem = std::move(what);
    buffer.clear();
    start = 0;
    return false;
}

// An empty result means either that more bytes are needed or that the stream is broken; the caller
// tells the two apart by Problem().
std::optional<TypeMessage> TypeMessageReader::Next() {
    // Two bytes are enough to turn away a stranger that would never send a whole header.
    if (!problem.empty() || Buffered() < 2) {
        return std::nullopt;
    }
    const uint8_t* frame = buffer.data() + start;
    if (frame[0] != 'F' || frame[1] != '7') {
        Fail("not a message of fm77av-keyboard's");
        return std::nullopt;
    }
    if (Buffered() < kTypeFrameHeaderBytes) {
        return std::nullopt;
    }
    // Checked before the kind and the length, whose meaning another version may change.
    if (frame[2] != kTypeProtocolVersion) {
        Fail("protocol version " + std::to_string(frame[2]) + ", where this program speaks " +
             std::to_string(kTypeProtocolVersion));
        return std::nullopt;
    }
    const uint8_t kind = frame[3];
    const uint64_t length = NumberAt(frame + 4, 4);
    uint64_t least = 0;
    uint64_t most = 0;
    if (!PayloadBounds(side, kind, least, most)) {
        Fail("a message of kind " + std::to_string(kind) + ", which is not taken here");
        return std::nullopt;
    }
    // A text that is too long gets words of its own for the user. The options byte is not counted,
    // and the length is above the bound here, so taking 1 away cannot wrap.
    if (kind == kTypeRequest && length > most) {
        Fail("a text of " + std::to_string(length - 1) + " bytes, more than the " +
             std::to_string(kMaxTypeRequestTextBytes) + " that can be typed");
        return std::nullopt;
    }
    if (length < least || length > most) {
        Fail("a message of kind " + std::to_string(kind) + " with " + std::to_string(length) +
             " bytes");
        return std::nullopt;
    }
    // The length passed its bounds before this wait, so an oversized message is refused from its
    // header and never gathered.
    if (Buffered() < kTypeFrameHeaderBytes + length) {
        return std::nullopt;
    }
    const uint8_t* payload = frame + kTypeFrameHeaderBytes;
    // Within the bounds checked above, so it fits a 32-bit size_t too.
    const size_t size = static_cast<size_t>(length);
    // The frame counts as read from here on. The payload pointer stays good, because only Take and
    // Fail change the buffer.
    start += kTypeFrameHeaderBytes + size;
    switch (kind) {
        case kTypeRequest:
            // An unknown option is refused, as typing without it could give something else than
            // the client asked for.
            if ((payload[0] & ~kBasicFlag) != 0) {
                Fail("a text with options this program does not know");
                return std::nullopt;
            }
            return TypeMessages::TypeRequest{(payload[0] & kBasicFlag) != 0,
                                             std::vector<uint8_t>(payload + 1, payload + size)};
        case kStopRequest:
            return TypeMessages::StopRequest{};
        case kStarted:
            return TypeMessages::Started{};
        case kProgress:
            return TypeMessages::Progress{static_cast<int64_t>(NumberAt(payload, 8)),
                                          static_cast<int64_t>(NumberAt(payload + 8, 8))};
        case kEnded:
            // Replaced has to stay the highest outcome, or a new one above it would be refused
            // here.
            if (payload[0] > static_cast<uint8_t>(TypeOutcome::Replaced)) {
                Fail("an end of typing of unknown kind " + std::to_string(payload[0]));
                return std::nullopt;
            }
            // A replaced text's end says by what; no other end has that byte.
            if ((payload[0] == static_cast<uint8_t>(TypeOutcome::Replaced)) != (length == 18)) {
                Fail("an end of typing of " + std::to_string(length) + " bytes");
                return std::nullopt;
            }
            return TypeMessages::Ended{static_cast<TypeOutcome>(payload[0]),
                                       static_cast<int64_t>(NumberAt(payload + 1, 8)),
                                       static_cast<int64_t>(NumberAt(payload + 9, 8)),
                                       length == 18 ? payload[17] : uint8_t{0}};
        // Only a refusal is left, as PayloadBounds let no other kind through.
        default:
            return TypeMessages::Refused{std::string(reinterpret_cast<const char*>(payload), size)};
    }
}
