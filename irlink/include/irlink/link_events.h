// What the link and its encoders have to say as they work. They print nothing themselves: a
// sink (the console, a test's recorder) subscribes to EventChannel<LinkEvent>. Bytes and paths
// come as they are, from the device and from outside; a sink that shows them escapes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// Open threw away what the device had sent before the link began.
struct StaleBytesFlushed {
    size_t count = 0;
    bool operator==(const StaleBytesFlushed&) const = default;
};

// A command went to the port: the bytes it took (fewer than `requested` when the write fell
// short, and then the link is in DeviceIoError).
struct CommandSent {
    std::vector<uint8_t> bytes;
    size_t requested = 0;
    bool operator==(const CommandSent&) const = default;
};

// A packet for a pulse device held the byte 0x24, which the device takes as a command of its
// own: nothing of it was written.
struct DollarRefused {
    std::vector<uint8_t> packet;
    bool operator==(const DollarRefused&) const = default;
};

// Bytes the device sent, as read in a state that shows them. At most
// TrafficReportLimit::kMaxReportsPerSecond reports and kMaxBytesPerSecond bytes a second are
// made; what lies beyond is counted and told by BytesNotReported.
struct BytesReceived {
    std::vector<uint8_t> bytes;
    bool operator==(const BytesReceived&) const = default;
};

// Once a second while the device sent more than is reported: how many bytes went untold.
struct BytesNotReported {
    uint64_t count = 0;
    bool operator==(const BytesNotReported&) const = default;
};

// The configuration sequence is over; the device samples raw and the link is Ready.
struct RawSamplingModeEntered {
    bool operator==(const RawSamplingModeEntered&) const = default;
};

// A pulse train waits to go out on the next Update.
struct TransmissionStarted {
    size_t trainBytes = 0;
    bool operator==(const TransmissionStarted&) const = default;
};

// The device did not confirm a code within `waitMs`; the link went on without it. Said for
// the first miss since the link was reset.
struct CodeNotConfirmed {
    int32_t waitMs = 0;
    bool operator==(const CodeNotConfirmed&) const = default;
};

// Misses after the first, counted and told at most once a second.
struct MoreCodesNotConfirmed {
    int32_t count = 0;
    bool operator==(const MoreCodesNotConfirmed&) const = default;
};

// The device never answered the closing exchange; the link closed all the same.
struct ClosingGivenUp {
    bool operator==(const ClosingGivenUp&) const = default;
};

// The port reported the device unusable (`reason`: "it hung up", "read error (...)", ...).
struct DeviceLost {
    std::string path;
    std::string reason;
    bool operator==(const DeviceLost&) const = default;
};

// A command had not left the port's and the system's buffers by its deadline (its time on the
// wire plus SerialPort::kStallMarginMs), or the port's queue for the device was full: the
// device takes no more bytes.
struct DeviceStalled {
    std::string path;
    bool operator==(const DeviceStalled&) const = default;
};

// Update found the state number outside the states there are.
struct UndefinedState {
    int32_t state = 0;
    bool operator==(const UndefinedState&) const = default;
};

// BuildPulseTrain's workings: the edge times, the counts as sent (after any "$" adjustment;
// `adjusted[i]` says whether count i was lowered), the finished train, and whether the caller
// asked to see it all (`verbose`) or only the adjustments.
struct PulseTrainBuilt {
    std::vector<double> edges;
    std::vector<int64_t> counts;
    std::vector<bool> adjusted;
    std::vector<uint8_t> train;
    bool verbose = false;
    bool operator==(const PulseTrainBuilt&) const = default;
};

using LinkEvent = std::variant<StaleBytesFlushed, CommandSent, DollarRefused, BytesReceived,
                               BytesNotReported, RawSamplingModeEntered, TransmissionStarted,
                               CodeNotConfirmed, MoreCodesNotConfirmed, ClosingGivenUp, DeviceLost,
                               DeviceStalled, UndefinedState, PulseTrainBuilt>;
