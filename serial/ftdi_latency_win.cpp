/*
 * Finds a COM port's latency timer by walking two levels of registry keys, devices and then their
 * instances, until an instance's port name matches. The port name is first reduced to its number,
 * so "COM3" and "\\.\COM3" lead to the same search. A result of -1 stands for every kind of miss,
 * and TellFtdiLatency stays silent on it.
 */
#include "ftdi_latency_win.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "events/event_channel.h"
#include "serial/adapter_latency.h"
#include "serial/serial_events.h"

namespace {

// The names of a key's subkeys.
std::vector<std::wstring> SubkeyNames(HKEY key) {
    std::vector<std::wstring> names;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        // Counts characters, not bytes; the call overwrites it with the name's length, so each
        // round sets it afresh.
        DWORD length = sizeof name / sizeof name[0];
        const LSTATUS status =
            RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) {
            break;
        }
        if (status == ERROR_SUCCESS) {
            names.emplace_back(name, length);
        }
    }
    return names;
}

// The timer of one instance's "Device Parameters" when its port is `wanted`; -1 otherwise.
int TimerOfInstance(HKEY device, const std::wstring& instance, const std::wstring& wanted) {
    const std::wstring path = instance + L"\\Device Parameters";
    wchar_t portName[64] = {};
    DWORD size = sizeof portName;
    if (RegGetValueW(device, path.c_str(), L"PortName", RRF_RT_REG_SZ, nullptr, portName, &size) !=
            ERROR_SUCCESS ||
        _wcsicmp(portName, wanted.c_str()) != 0) {
        return -1;
    }
    DWORD timer = 0;
    // The PortName read left its own byte count here.
    size = sizeof timer;
    if (RegGetValueW(device, path.c_str(), L"LatencyTimer", RRF_RT_REG_DWORD, nullptr, &timer,
                     &size) != ERROR_SUCCESS ||
        timer > 255) {
        return -1;
    }
    return static_cast<int>(timer);
}

}  // namespace

int ComNumberOf(const std::string& portName) {
    std::string plain = portName;
    if (plain.rfind("\\\\.\\", 0) == 0) {
        plain = plain.substr(4);
    }
    // Four to six characters leave one to three digits, so atoi cannot overflow: "\\.\COM12" is
    // cut to "COM12" and gives 12, while "COM" and "COM1234" give 0.
    if (plain.size() < 4 || plain.size() > 6 || _strnicmp(plain.c_str(), "COM", 3) != 0 ||
        plain.find_first_not_of("0123456789", 3) != std::string::npos) {
        return 0;
    }
    return std::atoi(plain.c_str() + 3);
}

int FtdiLatencyTimerMs(int comNumber, HKEY root, const wchar_t* ftdiBus) {
    if (comNumber <= 0) {
        return -1;
    }
    HKEY bus = nullptr;
    if (RegOpenKeyExW(root, ftdiBus, 0, KEY_READ, &bus) != ERROR_SUCCESS) {
        return -1;
    }
    const std::wstring wanted = L"COM" + std::to_wstring(comNumber);
    int found = -1;
    for (const std::wstring& deviceName : SubkeyNames(bus)) {
        HKEY device = nullptr;
        if (RegOpenKeyExW(bus, deviceName.c_str(), 0, KEY_READ, &device) != ERROR_SUCCESS) {
            continue;
        }
        for (const std::wstring& instance : SubkeyNames(device)) {
            // An instance whose port matches but whose timer is unreadable also gives -1, so the
            // search goes on past it.
            found = TimerOfInstance(device, instance, wanted);
            if (found >= 0) {
                break;
            }
        }
        // Closed before the test below, so that a match releases the key too.
        RegCloseKey(device);
        if (found >= 0) {
            break;
        }
    }
    RegCloseKey(bus);
    return found;
}

void TellFtdiLatency(const std::string& portName) {
    const int timer = FtdiLatencyTimerMs(ComNumberOf(portName));
    if (timer < 0) {
        return;
    }
    // A timer of 0 or 1 counts as low latency; 16 would be reported as high, with its value.
    if (timer <= 1) {
        EmitEvent<SerialEvent>(LowLatencyOn{portName});
    } else {
        EmitEvent<SerialEvent>(AdapterLatencyHigh{portName, timer, LatencyTimerFix::DeviceManager});
    }
}

int AdapterLatencyTimerMs(const std::string& devicePath) {
    return FtdiLatencyTimerMs(ComNumberOf(devicePath));
}
