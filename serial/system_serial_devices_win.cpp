// The serial devices this machine has, on Windows: the COM ports are numbered by the system, so
// there is no list of names to keep and there are no by-id names; SetupAPI tells what is behind
// a port (its friendly name and hardware id, from the Ports class).
#include <windows.h>

#include "serial/system_serial_devices.h"
// After windows.h, which they need.
#include <cfgmgr32.h>
#include <devguid.h>
#include <setupapi.h>

#include "serial_port_win.h"
#include "text/utf8_path.h"

namespace {

// A text property of the device; for a list (the hardware ids) its first entry.
std::string DeviceProperty(HDEVINFO devices, SP_DEVINFO_DATA& device, DWORD property) {
    wchar_t value[512] = {};
    DWORD type = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(devices, &device, property, &type,
                                           reinterpret_cast<BYTE*>(value),
                                           sizeof value - 2 * sizeof value[0], nullptr) ||
        (type != REG_SZ && type != REG_MULTI_SZ)) {
        return {};
    }
    return Utf8FromWide(value);
}

// The COM name the device's driver gave it ("PortName" in its device key).
std::string PortNameOf(HDEVINFO devices, SP_DEVINFO_DATA& device) {
    const HKEY key =
        SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) {
        return {};
    }
    wchar_t name[64] = {};
    DWORD bytes = sizeof name - sizeof name[0];
    DWORD type = 0;
    const LONG result =
        RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &bytes);
    RegCloseKey(key);
    return result == ERROR_SUCCESS && type == REG_SZ ? Utf8FromWide(name) : std::string();
}

bool SameName(const std::string& a, const std::string& b) {
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) ==
           CSTR_EQUAL;
}

// Whether a device above `device` in the tree is a USB one (a USB serial adapter whose
// driver stacks the standard serial driver).
bool HasUsbParent(DEVINST device) {
    DEVINST parent = 0;
    while (CM_Get_Parent(&parent, device, 0) == CR_SUCCESS) {
        wchar_t id[MAX_DEVICE_ID_LEN] = {};
        if (CM_Get_Device_IDW(parent, id, MAX_DEVICE_ID_LEN, 0) == CR_SUCCESS &&
            _wcsnicmp(id, L"USB\\", 4) == 0) {
            return true;
        }
        device = parent;
    }
    return false;
}

}  // namespace

bool IsOnBoardSerialPort(const std::string& name, const std::string& device) {
    const HDEVINFO devices =
        SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool onBoard = false;
    SP_DEVINFO_DATA entry{};
    entry.cbSize = sizeof entry;
    for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &entry); ++index) {
        if (!SameName(PortNameOf(devices, entry), name)) {
            continue;
        }
        const std::string hardwareId = DeviceProperty(devices, entry, SPDRP_HARDWAREID);
        onBoard = hardwareId.find("PNP0501") != std::string::npos ||
                  (device.rfind("\\Device\\Serial", 0) == 0 && !HasUsbParent(entry.DevInst));
        break;
    }
    SetupDiDestroyDeviceInfoList(devices);
    return onBoard;
}

std::vector<std::string> ListSystemSerialDevices(const std::string&) {
    return {};
}

std::vector<std::string> ListOnBoardSerialPorts(const std::string&) {
    return ListedOnBoardPorts();
}

std::vector<std::string> ListSerialPortsBeyondScan() {
    return ListedPortsBeyondScan();
}

// A COM port is there while the system lists it, or its name stands for a device (Wine's
// links, a port whose driver lists it late); std::filesystem knows nothing of "COM9".
bool SerialDevicePresent(const std::string& devicePath) {
    std::string name = devicePath;
    if (name.rfind("\\\\.\\", 0) == 0) {
        name = name.substr(4);
    }
    if (ComPortListed(name)) {
        return true;
    }
    wchar_t target[1024] = {};
    return QueryDosDeviceW(WideFromUtf8(name).c_str(), target, 1024) != 0;
}

// "USB Serial Port (COM5), FTDIBUS\VID_0403+PID_6001+A10K0ABCA\0000"; where SetupAPI knows
// nothing of the port (Wine), the device the system lists it as.
std::string DescribeSerialDevice(const std::string& devicePath) {
    std::string plain = devicePath;
    if (plain.rfind("\\\\.\\", 0) == 0) {
        plain = plain.substr(4);
    }
    std::string description;
    const HDEVINFO devices =
        SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (devices != INVALID_HANDLE_VALUE) {
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof device;
        for (DWORD index = 0; description.empty() && SetupDiEnumDeviceInfo(devices, index, &device);
             ++index) {
            if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE,
                               PortNameOf(devices, device).c_str(), -1, plain.c_str(),
                               -1) != CSTR_EQUAL) {
                continue;
            }
            description = DeviceProperty(devices, device, SPDRP_FRIENDLYNAME);
            const std::string hardwareId = DeviceProperty(devices, device, SPDRP_HARDWAREID);
            if (!hardwareId.empty()) {
                description += (description.empty() ? "" : ", ") + hardwareId;
            }
        }
        SetupDiDestroyDeviceInfoList(devices);
    }
    return description.empty() ? ListedComDevice(plain) : description;
}

std::vector<std::string> SerialByIdNames(const std::string&, const std::string&) {
    return {};
}
