// Port numbers on Windows: port n is COMn, named or scanned. The scan tries those of COM1 to
// COM31 that the system lists (SERIALCOMM), but not the on-board ones; a higher or an on-board
// port is used when named. Another device path that is named takes the lowest number no named
// COM port has.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "events/event_channel.h"
#include "serial/port_open_problem.h"
#include "serial/serial_events.h"
#include "serial/serial_port.h"
#include "serial/system_serial_devices.h"
#include "serial_port_win.h"
#include "text/utf8_path.h"

namespace {

// Maps port numbers to COM names in one of two ways: by position in a list of given names, or,
// when that list is empty, directly as COMn. Enumeration takes its numbers from the given list or
// from the registry, turns each into a name, opens it exclusively for a moment and records the
// result by number. Names are compared without regard to case or to the device namespace prefix,
// while the open itself adds that prefix. Text is UTF-8 inside the program and converted to and
// from UTF-16 at the system calls.
constexpr size_t kMaxPorts = 31;
const char kDeviceNamespace[] = "\\\\.\\";

struct NamedPort {
    int number;
    std::string path;
};

struct Candidates {
    std::vector<NamedPort> named;  // by number; empty: the system's COM1 .. COM31
};

Candidates& PortCandidates() {
    static Candidates candidates;
    return candidates;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// "COM7" and "\\.\COM7" alike; the plain name is the one the system lists.
std::string WithoutDeviceNamespace(const std::string& name) {
    // sizeof counts the literal's terminating zero, so one less is skipped: the 4 characters of
    // the prefix.
    return StartsWith(name, kDeviceNamespace) ? name.substr(sizeof kDeviceNamespace - 1) : name;
}

bool IsComName(const std::string& name) {
    const std::string plain = WithoutDeviceNamespace(name);
    if (plain.size() < 4 || plain.size() > 6 ||
        CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, plain.c_str(), 3, "COM", 3) !=
            CSTR_EQUAL ||
        plain[3] == '0') {
        return false;
    }
    return plain.find_first_not_of("0123456789", 3) == std::string::npos;
}

// n for "COMn" (any n Windows gives, 1 to 256); 0 for any other name.
int ComNumber(const std::string& name) {
    if (!IsComName(name)) {
        return 0;
    }
    const int number = std::stoi(WithoutDeviceNamespace(name).substr(3));
    return number <= 256 ? number : 0;
}

struct ListedPort {
    std::string device;  // "\Device\USBSER000"
    std::string name;    // "COM5"
};

// The COM ports the system has, as its drivers list them in SERIALCOMM.
std::vector<ListedPort> ListedPorts() {
    std::vector<ListedPort> ports;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return ports;
    }
    for (DWORD index = 0;; ++index) {
        wchar_t valueName[256];
        DWORD valueNameLength = sizeof valueName / sizeof valueName[0];
        wchar_t data[64] = {};
        DWORD dataBytes = sizeof data - sizeof data[0];  // room for a terminating zero
        DWORD type = 0;
        const LONG result = RegEnumValueW(key, index, valueName, &valueNameLength, nullptr, &type,
                                          reinterpret_cast<BYTE*>(data), &dataBytes);
        if (result == ERROR_NO_MORE_ITEMS) {
            break;
        }
        if (result != ERROR_SUCCESS || type != REG_SZ) {
            continue;
        }
        ports.push_back({Utf8FromWide(valueName), Utf8FromWide(data)});
    }
    RegCloseKey(key);
    return ports;
}

}  // namespace

std::vector<std::string> ListedPortsBeyondScan() {
    std::vector<std::pair<int, std::string>> beyond;
    for (const ListedPort& port : ListedPorts()) {
        if (static_cast<size_t>(ComNumber(port.name)) > kMaxPorts) {
            beyond.emplace_back(ComNumber(port.name), port.name);
        }
    }
    std::sort(beyond.begin(), beyond.end());
    std::vector<std::string> names;
    for (const auto& port : beyond) {
        names.push_back(port.second);
    }
    return names;
}

std::vector<std::string> ListedOnBoardPorts() {
    std::vector<std::pair<int, std::string>> onBoard;
    for (const ListedPort& port : ListedPorts()) {
        if (ComNumber(port.name) != 0 && IsOnBoardSerialPort(port.name, port.device)) {
            onBoard.emplace_back(ComNumber(port.name), port.name);
        }
    }
    std::sort(onBoard.begin(), onBoard.end());
    std::vector<std::string> names;
    for (const auto& port : onBoard) {
        names.push_back(port.second);
    }
    return names;
}

bool ComPortListed(const std::string& name) {
    const std::string plain = WithoutDeviceNamespace(name);
    for (const ListedPort& port : ListedPorts()) {
        if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, port.name.c_str(), -1, plain.c_str(),
                           -1) == CSTR_EQUAL) {
            return true;
        }
    }
    return false;
}

// Gives the driver's device name for a COM name, or an empty string when the system does not list
// it. The registry is read anew at each call, so a port plugged in or removed meanwhile is
// noticed.
std::string ListedComDevice(const std::string& name) {
    const std::string plain = WithoutDeviceNamespace(name);
    for (const ListedPort& port : ListedPorts()) {
        if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, port.name.c_str(), -1, plain.c_str(),
                           -1) == CSTR_EQUAL) {
            return port.device;
        }
    }
    return {};
}

HANDLE OpenComPortExclusive(const std::string& name, DWORD& error, DWORD flags) {
    // The device namespace reaches every COM number; the plain name only COM1 to COM9.
    const std::string path =
        IsComName(name) && !StartsWith(name, kDeviceNamespace) ? kDeviceNamespace + name : name;
    const HANDLE port = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                    nullptr, OPEN_EXISTING, flags, nullptr);
    error = port == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    return port;
}

void SetPortCandidates(const std::vector<std::string>& devicePaths) {
    std::vector<std::string> paths = devicePaths;
    if (paths.size() > kMaxPorts) {
        EmitEvent<SerialEvent>(PortCandidatesCut{static_cast<int32_t>(kMaxPorts)});
        paths.resize(kMaxPorts);
    }
    std::vector<NamedPort> named;
    auto taken = [&named](int number) {
        return std::any_of(named.begin(), named.end(),
                           [number](const NamedPort& port) { return port.number == number; });
    };
    // COM ports first, at their own numbers (a name given twice counts once); then the others.
    for (const std::string& path : paths) {
        if (const int number = ComNumber(path); number != 0 && !taken(number)) {
            named.push_back({number, path});
        }
    }
    int next = 1;
    for (const std::string& path : paths) {
        if (ComNumber(path) == 0) {
            while (taken(next)) {
                ++next;
            }
            named.push_back({next, path});
        }
    }
    std::sort(named.begin(), named.end(),
              [](const NamedPort& a, const NamedPort& b) { return a.number < b.number; });
    PortCandidates().named = std::move(named);
}

// The system's ports are listed anew at each look (ListedPortNumbers).
void RelistPortCandidates() {}

bool PortCandidatesNamed() {
    return !PortCandidates().named.empty();
}

namespace {

// The ports the scan tries: those of COM1 to COM31 the system lists, but not the on-board ones.
std::vector<int> ScannedPortNumbers() {
    std::vector<int> numbers;
    for (const ListedPort& port : ListedPorts()) {
        const int number = ComNumber(port.name);
        if (number >= 1 && static_cast<size_t>(number) <= kMaxPorts &&
            !IsOnBoardSerialPort(port.name, port.device)) {
            numbers.push_back(number);
        }
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

}  // namespace

std::vector<std::string> SystemPortCandidates() {
    std::vector<std::string> names;
    for (const int number : ScannedPortNumbers()) {
        names.push_back("COM" + std::to_string(number));
    }
    return names;
}

std::string PortDevicePath(int portNumber) {
    const std::vector<NamedPort>& named = PortCandidates().named;
    if (!named.empty()) {
        for (const NamedPort& port : named) {
            if (port.number == portNumber) {
                return port.path;
            }
        }
        return "";
    }
    if (portNumber < 1 || static_cast<size_t>(portNumber) > kMaxPorts) {
        return "";
    }
    return "COM" + std::to_string(portNumber);
}

std::vector<int> ListedPortNumbers() {
    const std::vector<NamedPort>& named = PortCandidates().named;
    std::vector<int> numbers;
    if (!named.empty()) {
        for (const NamedPort& port : named) {
            numbers.push_back(port.number);
        }
        return numbers;
    }
    return ScannedPortNumbers();
}

std::vector<int> EnumerateComPorts() {
    // Only ports listed now are tried below. Without this, a port that has since disappeared would
    // keep the result of an earlier round.
    ForgetOpenProblems();
    std::vector<int> found;
    for (const int portNumber : ListedPortNumbers()) {
        const std::string name = PortDevicePath(portNumber);
        EmitEvent<SerialEvent>(PortTesting{name});
        DWORD error = 0;
        const HANDLE port = OpenComPortExclusive(name, error);
        if (port == INVALID_HANDLE_VALUE) {
            const PortOpenProblem problem = ClassifyOpenFailure(name, static_cast<int>(error));
            RecordOpenProblem(portNumber, problem);
            EmitEvent<SerialEvent>(PortNotUsable{problem});
            continue;
        }
        // The open was only a test. The handle must go at once, as the port cannot be opened again
        // while it is held.
        CloseHandle(port);
        RecordOpenProblem(portNumber, PortOpenProblem{});
        EmitEvent<SerialEvent>(PortFound{portNumber, name, DescribeSerialDevice(name)});
        found.push_back(portNumber);
    }
    return found;
}

std::string DevicePathFromArgument(const std::string& argument,
                                   const std::string& startupDirectory) {
    if (argument.empty()) {
        return argument;
    }
    // "COM5:" is the port, as DOS wrote it, not a file of that name.
    if (argument.back() == ':' && IsComName(argument.substr(0, argument.size() - 1))) {
        return argument.substr(0, argument.size() - 1);
    }
    const bool absolute =
        argument[0] == '\\' || argument[0] == '/' || (argument.size() >= 2 && argument[1] == ':');
    if (absolute || IsComName(argument) || startupDirectory.empty()) {
        return argument;
    }
    return startupDirectory + "\\" + argument;
}
