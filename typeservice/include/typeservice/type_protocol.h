// What `--type` and a running headless instance say to each other over the instance's Unix
// socket. Every message is one frame: the two bytes "F7", the protocol's version, the kind of
// message, the payload's length (4 bytes, most significant first), then the payload. The client
// asks for one text to be typed and may ask to stop; the instance answers with a refusal, or
// with the start, the progress and the end of the typing. Lengths are checked against each
// kind's bound as soon as a header is in, so no peer makes the other hold more than one text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "keyboard/typing_sources.h"
#include "typeservice/type_outcome.h"

constexpr uint8_t kTypeProtocolVersion = 1;
constexpr size_t kTypeFrameHeaderBytes = 8;
// A text handed over is a file as --type reads it, so it has the same bound.
constexpr uint64_t kMaxTypeRequestTextBytes = kMaxTypingFileBytes;
// A refusal's reason is one console line.
constexpr uint64_t kMaxRefusalBytes = 1024;

namespace TypeMessages {

// Client to instance.
struct TypeRequest {
    bool basic = false;         // the line delay of --basic after each line end
    std::vector<uint8_t> text;  // the file's bytes, decoded at the instance as --type decodes them
    bool operator==(const TypeRequest&) const = default;
};
struct StopRequest {
    bool operator==(const StopRequest&) const = default;
};

// Instance to client.
struct Started {
    bool operator==(const Started&) const = default;
};
struct Progress {
    int64_t position = 0;  // characters typed so far
    int64_t elapsedMs = 0;
    bool operator==(const Progress&) const = default;
};
struct Ended {
    TypeOutcome outcome = TypeOutcome::Typed;
    int64_t position = 0;
    int64_t elapsedMs = 0;
    // For Replaced: where the text that took its place came from (a TypingSource's number),
    // one more byte after the rest.
    uint8_t replacedBy = 0;
    bool operator==(const Ended&) const = default;
};
struct Refused {
    std::string reason;  // a sentence, shown to the client's user as it is (escaped)
    bool operator==(const Refused&) const = default;
};

}  // namespace TypeMessages

using TypeMessage =
    std::variant<TypeMessages::TypeRequest, TypeMessages::StopRequest, TypeMessages::Started,
                 TypeMessages::Progress, TypeMessages::Ended, TypeMessages::Refused>;

// The frame of one message. A reason longer than kMaxRefusalBytes is cut.
std::vector<uint8_t> EncodeTypeMessage(const TypeMessage& message);

// Which messages a reader takes: the instance takes the client's, the client the instance's.
enum class TypeProtocolSide { Instance, Client };

// Reads frames from a byte stream as it comes in. The first fault (a foreign or other version's
// frame, an unknown kind, a kind the side does not take, a length past the kind's bound, a
// payload that does not fit its kind) ends the stream: Problem says what it was, and no further
// message comes out.
class TypeMessageReader {
  public:
    explicit TypeMessageReader(TypeProtocolSide side);

    void Take(const uint8_t* bytes, size_t count);
    // The next whole message, if one is in.
    std::optional<TypeMessage> Next();
    // Empty while the stream is sound.
    const std::string& Problem() const { return problem; }
    // Bytes held: at most one partial frame and what came after it.
    size_t Buffered() const { return buffer.size() - start; }

  private:
    bool Fail(std::string what);

    TypeProtocolSide side;
    std::vector<uint8_t> buffer;
    size_t start = 0;
    std::string problem;
};
