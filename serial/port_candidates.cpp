// Port numbers 1..31 stand for device paths: the ones the user named, or the system's own.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "device_open.h"
#include "events/event_channel.h"
#include "serial/port_open_problem.h"
#include "serial/serial_events.h"
#include "serial/serial_port.h"
#include "serial/system_serial_devices.h"
#include "stable_device_name.h"

namespace {

// Keeps one process-wide list of device paths, in which a path's index plus one is its port
// number. SetPortCandidates fills it, and the first lookup through CandidatePaths does so with the
// system's devices if nobody has chosen yet. EnumerateComPorts then probes each path in turn,
// records the outcome under its number and reports it as events.
constexpr size_t kMaxPorts = 31;

struct Candidates {
    // Tells "never set" from "set but empty", so a machine without devices is not listed again at
    // each lookup.
    bool chosen = false;
    bool named = false;
    std::vector<std::string> paths;
};

// The system's devices, or, where FM77AV_SERIAL_DEVICE_DIR names a directory, its entries in
// order of name: the tests' stand-ins for adapters plugged in (links to pseudo-terminals).
std::vector<std::string> SystemCandidates() {
    const char* standIns = std::getenv("FM77AV_SERIAL_DEVICE_DIR");
    if (standIns == nullptr || *standIns == '\0') {
        return PutStableDeviceFirst(ListSystemSerialDevices(), kStableTransceiverDevice);
    }
    std::vector<std::string> paths;
    std::error_code error;
    // Given the error code, a directory that cannot be opened yields an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(standIns, error)) {
        paths.push_back(entry.path().string());
    }
    // Directory order is unspecified, and port numbers follow from it. The comparison is by
    // character, so "tty10" comes before "tty2".
    std::sort(paths.begin(), paths.end());
    return paths;
}

Candidates& PortCandidates() {
    static Candidates candidates;
    return candidates;
}

const std::vector<std::string>& CandidatePaths() {
    Candidates& candidates = PortCandidates();
    if (!candidates.chosen) {
        SetPortCandidates({});
    }
    return candidates.paths;
}

}  // namespace

void SetPortCandidates(const std::vector<std::string>& devicePaths) {
    Candidates& candidates = PortCandidates();
    candidates.chosen = true;
    candidates.named = !devicePaths.empty();
    // Outcomes are kept by port number, which may stand for another device once the list changes.
    ForgetOpenProblems();
    candidates.paths = devicePaths.empty() ? SystemCandidates() : devicePaths;
    // Of 40 paths, the first 31 keep their numbers and the last 9 are dropped.
    if (candidates.paths.size() > kMaxPorts) {
        EmitEvent<SerialEvent>(PortCandidatesCut{static_cast<int32_t>(kMaxPorts)});
        candidates.paths.resize(kMaxPorts);
    }
}

void RelistPortCandidates() {
    if (!PortCandidates().named) {
        SetPortCandidates({});
    }
}

bool PortCandidatesNamed() {
    return PortCandidates().named;
}

std::vector<std::string> SystemPortCandidates() {
    return SystemCandidates();
}

std::string PortDevicePath(int portNumber) {
    const std::vector<std::string>& paths = CandidatePaths();
    // With three paths, 3 gives paths[2], while 0 and 4 give an empty text. Negative numbers stop
    // at the first test, before the cast could turn them into huge indexes.
    if (portNumber < 1 || static_cast<size_t>(portNumber) > paths.size()) {
        return "";
    }
    return paths[static_cast<size_t>(portNumber - 1)];
}

std::vector<int> ListedPortNumbers() {
    std::vector<int> numbers;
    for (size_t i = 0; i < CandidatePaths().size(); ++i) {
        numbers.push_back(static_cast<int>(i) + 1);
    }
    return numbers;
}

std::vector<int> EnumerateComPorts() {
    std::vector<int> found;
    // This refers to the shared list itself, which must not be replaced while the loop runs.
    const std::vector<std::string>& paths = CandidatePaths();
    for (size_t i = 0; i < paths.size(); ++i) {
        const int portNumber = static_cast<int>(i) + 1;
        const std::string& path = paths[i];
        EmitEvent<SerialEvent>(PortTesting{path});
        const PortOpenProblem problem = ProbeDevice(path);
        // Successes are recorded too, so that an earlier failure does not linger.
        RecordOpenProblem(portNumber, problem);
        if (problem.failure != PortOpenFailure::None) {
            EmitEvent<SerialEvent>(PortNotUsable{problem});
            continue;
        }
        EmitEvent<SerialEvent>(PortFound{portNumber, path, DescribeSerialDevice(path)});
        found.push_back(portNumber);
    }
    return found;
}

std::string DevicePathFromArgument(const std::string& argument,
                                   const std::string& startupDirectory) {
    // An empty argument stays empty instead of becoming the startup directory; "ttyA" with "/work"
    // gives "/work/ttyA".
    if (argument.empty() || argument[0] == '/' || startupDirectory.empty()) {
        return argument;
    }
    return startupDirectory + "/" + argument;
}
