// Port numbers on Windows: port n is COMn (1 to 31), unless COM names were given, which are
// then numbered in the order given. Of COM1 to COM31 only those the system lists (SERIALCOMM)
// are tried.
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

constexpr size_t kMaxPorts = 31;
const char kDeviceNamespace[] = "\\\\.\\";

struct Candidates {
    std::vector<std::string> named;  // empty: the system's COM1 .. COM31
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
    return StartsWith(name, kDeviceNamespace) ? name.substr(sizeof kDeviceNamespace - 1) : name;
}

bool IsComName(const std::string& name) {
    const std::string plain = WithoutDeviceNamespace(name);
    if (plain.size() < 4 || CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, plain.c_str(), 3,
                                           "COM", 3) != CSTR_EQUAL) {
        return false;
    }
    return plain.find_first_not_of("0123456789", 3) == std::string::npos;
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

namespace {

// n for "COMn" with n from 1 to 31; 0 for any other name.
int ComNumber(const std::string& name) {
    const std::string plain = WithoutDeviceNamespace(name);
    if (!IsComName(plain) || plain.size() > 5) {
        return 0;
    }
    const int number = std::stoi(plain.substr(3));
    return number >= 1 && static_cast<size_t>(number) <= kMaxPorts ? number : 0;
}

}  // namespace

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
    Candidates& candidates = PortCandidates();
    candidates.named = devicePaths;
    if (candidates.named.size() > kMaxPorts) {
        EmitEvent<SerialEvent>(PortCandidatesCut{static_cast<int32_t>(kMaxPorts)});
        candidates.named.resize(kMaxPorts);
    }
}

// The system's ports are listed anew at each look (ListedPortNumbers).
void RelistPortCandidates() {}

bool PortCandidatesNamed() {
    return !PortCandidates().named.empty();
}

std::string PortDevicePath(int portNumber) {
    const std::vector<std::string>& named = PortCandidates().named;
    if (!named.empty()) {
        if (portNumber < 1 || static_cast<size_t>(portNumber) > named.size()) {
            return "";
        }
        return named[static_cast<size_t>(portNumber - 1)];
    }
    if (portNumber < 1 || static_cast<size_t>(portNumber) > kMaxPorts) {
        return "";
    }
    return "COM" + std::to_string(portNumber);
}

std::vector<int> ListedPortNumbers() {
    const std::vector<std::string>& named = PortCandidates().named;
    std::vector<int> numbers;
    if (!named.empty()) {
        for (size_t i = 0; i < named.size(); ++i) {
            numbers.push_back(static_cast<int>(i) + 1);
        }
        return numbers;
    }
    for (const ListedPort& port : ListedPorts()) {
        if (const int number = ComNumber(port.name); number != 0) {
            numbers.push_back(number);
        }
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

std::vector<int> EnumerateComPorts() {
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
    const bool absolute =
        argument[0] == '\\' || argument[0] == '/' || (argument.size() >= 2 && argument[1] == ':');
    if (absolute || IsComName(argument) || startupDirectory.empty()) {
        return argument;
    }
    return startupDirectory + "\\" + argument;
}
