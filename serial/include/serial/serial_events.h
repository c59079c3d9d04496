// What the serial layer has to say while it searches and opens ports. It prints nothing itself:
// a sink (the console, a test's recorder) subscribes to EventChannel<SerialEvent> and decides
// what becomes of each event. Paths come as they are, from outside; a sink that shows them
// escapes them.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "serial/port_open_problem.h"

// More candidate devices were given than there are port numbers; only the first `kept` count.
struct PortCandidatesCut {
    int32_t kept = 0;
    bool operator==(const PortCandidatesCut&) const = default;
};

// The port search is about to try this candidate.
struct PortTesting {
    std::string path;
    bool operator==(const PortTesting&) const = default;
};

// The candidate just tried cannot be used, and why.
struct PortNotUsable {
    PortOpenProblem problem;
    bool operator==(const PortNotUsable&) const = default;
};

// The candidate just tried can be opened: it becomes port `portNumber`. `description` is the
// system's name for the device behind it ("FT232R USB UART", "\Device\USBSER000"), or empty.
struct PortFound {
    int32_t portNumber = 0;
    std::string path;
    std::string description;
    bool operator==(const PortFound&) const = default;
};

enum class StopBitsSetting { Unknown, One, OneAndHalf, Two };
enum class ParitySetting { Unknown, None, Odd, Even, Mark, Space };

// The line settings the device had when it was opened, before any of ours.
struct PortDefaults {
    int32_t bitsPerByte = 0;
    StopBitsSetting stopBits = StopBitsSetting::Unknown;
    ParitySetting parity = ParitySetting::Unknown;
    int32_t baudRate = 0;
    bool operator==(const PortDefaults&) const = default;
};

// The speed asked for was not taken (or none was asked for): the usual speeds are tried.
struct SpeedFallbackStarted {
    bool operator==(const SpeedFallbackStarted&) const = default;
};

// One speed of the fallback list the driver refused.
struct SpeedRefused {
    int32_t speed = 0;
    bool operator==(const SpeedRefused&) const = default;
};

// The speed the line runs at once the port is set up.
struct SpeedSet {
    int32_t speed = 0;
    bool operator==(const SpeedSet&) const = default;
};

// The device has no modem lines to pulse (a pseudo-terminal mapped as a COM port).
struct NoModemLines {
    std::string path;
    bool operator==(const NoModemLines&) const = default;
};

// No lock file could be written in any of these directories; ports are used without one.
struct LockFileUnwritable {
    std::vector<std::string> directories;
    bool operator==(const LockFileUnwritable&) const = default;
};

// The adapter passes received bytes on at once: its latency timer is at 1 ms, or (where it has
// no timer) its driver took the low-latency flag. Said at the open; nothing is said for a
// device with neither (a pseudo-terminal, CDC-ACM).
struct LowLatencyOn {
    std::string path;
    bool operator==(const LowLatencyOn&) const = default;
};

// Where a user lowers an adapter's latency timer for good.
enum class LatencyTimerFix { UdevRule, DeviceManager };

// The adapter's latency timer stays at `timerMs` and cannot be lowered from here (that takes
// root, or the driver's settings), so each confirmation of a code device comes back that late.
struct AdapterLatencyHigh {
    std::string path;
    int32_t timerMs = 0;
    LatencyTimerFix fix = LatencyTimerFix::UdevRule;
    bool operator==(const AdapterLatencyHigh&) const = default;
};

using SerialEvent =
    std::variant<PortCandidatesCut, PortTesting, PortNotUsable, PortFound, PortDefaults,
                 SpeedFallbackStarted, SpeedRefused, SpeedSet, NoModemLines, LockFileUnwritable,
                 LowLatencyOn, AdapterLatencyHigh>;
