// The socket's protocol read from arbitrary bytes, on either side, in pieces of arbitrary size.
// The first byte picks the side and how the rest is cut. Checked after every piece: the reader
// holds no more than one frame and one piece; every message it gives is encoded back to the
// frame it came from; after a fault, nothing more comes out.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "typeservice/type_protocol.h"

namespace {

void Check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const TypeProtocolSide side =
        (data[0] & 1) != 0 ? TypeProtocolSide::Client : TypeProtocolSide::Instance;
    const size_t piece = (data[0] >> 1) + 1;
    ++data;
    --size;
    TypeMessageReader reader(side);
    std::vector<uint8_t> taken;  // the bytes given, less those read back as messages
    for (size_t at = 0; at < size; at += piece) {
        const size_t count = std::min(piece, size - at);
        reader.Take(data + at, count);
        taken.insert(taken.end(), data + at, data + at + count);
        while (std::optional<TypeMessage> message = reader.Next()) {
            Check(reader.Problem().empty(), "a message after a fault");
            const std::vector<uint8_t> frame = EncodeTypeMessage(*message);
            Check(frame.size() <= taken.size() &&
                      std::equal(frame.begin(), frame.end(), taken.begin()),
                  "a message that does not encode to its frame");
            taken.erase(taken.begin(), taken.begin() + static_cast<std::ptrdiff_t>(frame.size()));
        }
        Check(reader.Buffered() <= kTypeFrameHeaderBytes + 1 + kMaxTypeRequestTextBytes + piece,
              "the reader holds more than a frame");
        if (!reader.Problem().empty()) {
            Check(reader.Buffered() == 0, "bytes held after a fault");
            break;
        }
    }
    return 0;
}
