// What the application says happened: the port scan, automatic typing, the traffic log's save
// and the heartbeat. The application prints nothing itself; the console sink (ConsoleSink) or
// a front end shows these. Device paths are as the system names them, not escaped.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "app/typing_source.h"
#include "keyboard/untypable_characters.h"

namespace AppEvents {

// The port scan. `port` is the panel's number of the device at `path`.
struct ReadyOnPort {
    int port = 0;
    std::string path;
    bool operator==(const ReadyOnPort&) const = default;
};
struct TryingPort {
    int port = 0;
    std::string path;
    bool operator==(const TryingPort&) const = default;
};
// The device of a connection that was Ready went away (the link has not said why).
struct LostDevice {
    int port = 0;
    std::string path;
    bool operator==(const LostDevice&) const = default;
};
// The step of the bring-up that went unanswered: the reset (nothing answered at all), the
// version query or the sampler command.
enum class UnansweredStep { Reset, VersionQuery, SamplerCommand };
struct NoTransceiverAnswered {
    int port = 0;
    std::string path;
    UnansweredStep step = UnansweredStep::Reset;
    bool operator==(const NoTransceiverAnswered&) const = default;
};
struct DeviceFailedStartingUp {
    int port = 0;
    std::string path;
    bool operator==(const DeviceFailedStartingUp&) const = default;
};
// A port found at start could not be opened when connecting: the serial port's own words
// (`reason`, as DescribeOpenProblem says it) or, without them, a plain line.
struct PortNotOpened {
    int port = 0;
    std::string path;
    std::string reason;
    bool operator==(const PortNotOpened&) const = default;
};
struct NoPortOpened {
    bool operator==(const NoPortOpened&) const = default;
};
// The devices named (`paths`) are not there yet: they are looked for once a second.
struct WaitingForDevice {
    std::vector<std::string> paths;
    bool operator==(const WaitingForDevice&) const = default;
};
// A device waited for is there now, at `path`: it is connected.
struct DeviceAppeared {
    std::string path;
    bool operator==(const DeviceAppeared&) const = default;
};
// A program that keeps looking for its transceiver (the window, --headless) has none: it waits
// for a serial adapter to be plugged in, or for the port another program holds to be let go
// (`holderProgram` and `holderPid` where the holder was seen; tried again every few seconds).
struct WaitingForAdapter {
    bool operator==(const WaitingForAdapter&) const = default;
};
struct WaitingForFreePort {
    std::string path;
    std::string holderProgram;
    int holderPid = 0;
    bool operator==(const WaitingForFreePort&) const = default;
};
// What a program that keeps looking waits for, in the words of the console (with a full stop),
// the service's status and the web page.
inline constexpr const char* kWaitingForAdapter = "Waiting for a USB serial adapter";
// "/dev/ttyUSB0 is in use by minicom (pid 1234); trying again"
inline std::string WaitingForFreePortText(const std::string& path, const std::string& holderProgram,
                                          int holderPid) {
    std::string holder = holderProgram.empty() ? "another program" : holderProgram;
    if (holderPid != 0) {
        holder += " (pid " + std::to_string(holderPid) + ")";
    }
    return path + " is in use by " + holder + "; trying again";
}
// The port waited for is free now: the scan starts again.
struct PortFreeAgain {
    std::string path;
    bool operator==(const PortFreeAgain&) const = default;
};
// A lost device is there again, at `path`: it is connected again.
struct DeviceBack {
    std::string path;
    bool operator==(const DeviceBack&) const = default;
};

// Live key input came faster than the link sends: with `bound` key events waiting, the
// rest is dropped until the queue has gone out.
struct LiveInputDropped {
    int64_t bound = 0;
    bool operator==(const LiveInputDropped&) const = default;
};

// Automatic typing.
// A text sent to be typed was replaced by a newer one before the loop took it.
struct WaitingTextReplaced {
    bool operator==(const WaitingTextReplaced&) const = default;
};
struct TypingStopped {
    bool operator==(const TypingStopped&) const = default;
};
// The transceiver was lost: `typed` of `total` characters were typed.
struct TypingStoppedByLostDevice {
    int64_t typed = 0;
    int64_t total = 0;
    bool operator==(const TypingStoppedByLostDevice&) const = default;
};
// A text began to be typed: `total` characters, asked for by `source`.
struct TypingStarted {
    TypingSource source = TypingSource::Panel;
    int64_t total = 0;
    bool operator==(const TypingStarted&) const = default;
};
// How a typing ended: every character sent; stopped (a stop command, the stop buttons, a quit);
// replaced by a new text (from `replacedBy`); the transceiver lost, or failing.
enum class TypingEndReason : uint8_t { Typed, Stopped, Replaced, DeviceLost, TransceiverFailed };
// Said once for every typing that started, when its last key is out (typed, stopped) or at
// once when nothing more of it can go out (replaced, a lost or failing transceiver, a quit).
// `position`: the characters of it taken, of `total`.
struct TypingEnded {
    TypingEndReason reason = TypingEndReason::Typed;
    int64_t position = 0;
    int64_t total = 0;
    TypingSource source = TypingSource::Panel;
    TypingSource replacedBy = TypingSource::Panel;
    bool operator==(const TypingEnded&) const = default;
};
struct TypingRefusedNotReady {
    bool operator==(const TypingRefusedNotReady&) const = default;
};
struct NothingToPaste {
    bool operator==(const NothingToPaste&) const = default;
};
// Typing starts on a text that holds characters the FM77AV cannot type (`found.count` > 0):
// left out of a file's text, blanks in the clipboard's (`asBlanks`).
struct UntypableText {
    UntypableCharacters found;
    bool asBlanks = false;
    bool operator==(const UntypableText&) const = default;
};
// The file chooser left the working directory elsewhere and it could not be put back.
struct DirectoryNotRestored {
    std::string directory;
    std::string reason;
    bool operator==(const DirectoryNotRestored&) const = default;
};

// The traffic log's save: each file that could not be created or written, the one written, and
// the panel's status text for the whole save.
struct TrafficLogNotCreated {
    std::string path;
    bool operator==(const TrafficLogNotCreated&) const = default;
};
struct TrafficLogNotWritten {
    std::string path;
    bool operator==(const TrafficLogNotWritten&) const = default;
};
struct TrafficLogSaved {
    std::string path;
    bool operator==(const TrafficLogSaved&) const = default;
};
struct TrafficLogStatus {
    std::string text;  // "Saved comlog.bin", "Cannot open log file.", "File write error."
    bool error = false;
    bool operator==(const TrafficLogStatus&) const = default;
};

// The file named by FM77AV_SEND_TIMES (the times each command was written) or
// FM77AV_FRAME_TIMES (the times each live-keys frame was read) could not be created: the
// program runs without it.
struct SendTimesNotCreated {
    std::string path;
    bool operator==(const SendTimesNotCreated&) const = default;
};

// The web panel (--web) is served at `address` ("http://HOST:PORT/"); `loginLink` carries the
// access token. Or it could not be served, for `reason`.
struct WebPanelServing {
    std::string address;
    std::string loginLink;  // empty: not shown (the console is not a terminal)
    std::string note;       // a line said first (a bad token file replaced), or empty
    bool operator==(const WebPanelServing&) const = default;
};
struct WebPanelNotStarted {
    std::string reason;
    bool operator==(const WebPanelNotStarted&) const = default;
};

// The loop's thread asked for real-time scheduling; `line` says which way it went, in the
// system's terms (UseRealTimeSchedulingForTheLoop).
struct RealTimeScheduling {
    std::string line;
    bool operator==(const RealTimeScheduling&) const = default;
};

// About once a second, for as long as the program runs.
struct Heartbeat {
    bool operator==(const Heartbeat&) const = default;
};
// A new connection starts the emulation afresh: its options are back to their defaults.
struct EmulationReset {
    bool operator==(const EmulationReset&) const = default;
};

}  // namespace AppEvents

using AppEvent = std::variant<
    AppEvents::ReadyOnPort, AppEvents::TryingPort, AppEvents::LostDevice,
    AppEvents::NoTransceiverAnswered, AppEvents::DeviceFailedStartingUp, AppEvents::PortNotOpened,
    AppEvents::NoPortOpened, AppEvents::WaitingForDevice, AppEvents::DeviceAppeared,
    AppEvents::DeviceBack, AppEvents::WaitingForAdapter, AppEvents::WaitingForFreePort,
    AppEvents::PortFreeAgain, AppEvents::LiveInputDropped, AppEvents::WaitingTextReplaced,
    AppEvents::TypingStopped, AppEvents::TypingStoppedByLostDevice, AppEvents::TypingStarted,
    AppEvents::TypingEnded, AppEvents::TypingRefusedNotReady, AppEvents::NothingToPaste,
    AppEvents::UntypableText, AppEvents::DirectoryNotRestored, AppEvents::TrafficLogNotCreated,
    AppEvents::TrafficLogNotWritten, AppEvents::TrafficLogSaved, AppEvents::TrafficLogStatus,
    AppEvents::SendTimesNotCreated, AppEvents::WebPanelServing, AppEvents::WebPanelNotStarted,
    AppEvents::RealTimeScheduling, AppEvents::Heartbeat, AppEvents::EmulationReset>;
