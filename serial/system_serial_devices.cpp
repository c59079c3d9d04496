#include "serial/system_serial_devices.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <tuple>

namespace fs = std::filesystem;

namespace {

struct Candidate {
    bool usb = false;
    std::string prefix;  // "ttyS", "ttyUSB"
    long number = -1;    // the trailing number, -1 when there is none
    std::string name;
};

Candidate MakeCandidate(const std::string& name, bool usb) {
    Candidate candidate;
    candidate.usb = usb;
    candidate.name = name;
    size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) {
        --digits;
    }
    candidate.prefix = name.substr(0, digits);
    if (digits < name.size()) {
        candidate.number = std::stol(name.substr(digits));
    }
    return candidate;
}

// The legacy 8250 driver registers a ttyS device for every possible port, present or not;
// only the ones where it found a UART have a known port type.
bool Legacy8250PortExists(const std::string& devicePath) {
    int fd = open(devicePath.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct serial_struct info {};
    bool known = ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    close(fd);
    return known;
}

std::string ReadFirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// Every port of the kernel's serial core shows its UART type in sysfs, readable without the
// right to open the device (0 is unknown: nothing there). Since Linux 6.5 the tty's device is a
// generic serial-core port whatever driver is below, so the driver's name no longer tells; it
// is asked only where the attribute is missing.
bool PortIsPresent(const fs::path& ttyEntry, const fs::path& deviceLink) {
    const std::string type = ReadFirstLine(ttyEntry / "type");
    if (!type.empty()) {
        return type != "0";
    }
    std::error_code error;
    const fs::path driver = fs::read_symlink(deviceLink / "driver", error);
    if (error || driver.filename() != "serial8250") {
        return true;
    }
    return Legacy8250PortExists("/dev/" + ttyEntry.filename().string());
}

}  // namespace

namespace {

std::vector<std::string> ListPresentPorts(const std::string& sysClassTty, bool onUsb) {
    std::vector<Candidate> candidates;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(sysClassTty, error)) {
        const fs::path deviceLink = entry.path() / "device";
        // Virtual terminals (tty1, ptmx, console) have no device behind them.
        if (!fs::exists(deviceLink, error)) {
            continue;
        }
        const std::string name = entry.path().filename().string();
        if (!PortIsPresent(entry.path(), deviceLink)) {
            continue;
        }
        error.clear();
        const std::string hardware = fs::canonical(deviceLink, error).string();
        const bool usb = !error && hardware.find("/usb") != std::string::npos;
        error.clear();
        if (usb == onUsb) {
            candidates.push_back(MakeCandidate(name, usb));
        }
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return std::tie(a.usb, a.prefix, a.number, a.name) <
               std::tie(b.usb, b.prefix, b.number, b.name);
    });
    std::vector<std::string> paths;
    for (const Candidate& candidate : candidates) {
        paths.push_back("/dev/" + candidate.name);
    }
    return paths;
}

}  // namespace

std::vector<std::string> ListSystemSerialDevices(const std::string& sysClassTty) {
    return ListPresentPorts(sysClassTty, true);
}

std::vector<std::string> ListOnBoardSerialPorts(const std::string& sysClassTty) {
    return ListPresentPorts(sysClassTty, false);
}

std::string DescribeSerialDevice(const std::string& devicePath) {
    std::error_code error;
    const fs::path device = fs::canonical(devicePath, error);
    if (error) {
        return "";
    }
    fs::path hardware =
        fs::canonical(fs::path("/sys/class/tty") / device.filename() / "device", error);
    if (error) {
        return "";
    }
    // A USB serial adapter's product name sits on the USB device, one or two levels above the
    // interface the tty hangs on.
    for (int level = 0; level < 4 && !hardware.empty(); ++level) {
        if (fs::exists(hardware / "product", error)) {
            return ReadFirstLine(hardware / "product");
        }
        hardware = hardware.parent_path();
    }
    return "";
}

std::vector<std::string> SerialByIdNames(const std::string& devicePath,
                                         const std::string& byIdDirectory) {
    std::vector<std::string> names;
    std::error_code error;
    const fs::path device = fs::canonical(devicePath, error);
    if (error) {
        return names;
    }
    for (const auto& entry : fs::directory_iterator(byIdDirectory, error)) {
        std::error_code linkError;
        if (fs::canonical(entry.path(), linkError) == device && !linkError) {
            names.push_back(entry.path().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> ListSerialPortsBeyondScan() {
    return {};
}

bool SerialDevicePresent(const std::string& devicePath) {
    std::error_code error;
    return std::filesystem::exists(devicePath, error);
}
