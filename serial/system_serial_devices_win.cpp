// The serial devices this machine has, on Windows: the COM ports are numbered by the system,
// so there is no list of names to keep, and no by-id names.
#include "serial/system_serial_devices.h"

std::vector<std::string> ListSystemSerialDevices(const std::string&) {
    return {};
}

std::vector<std::string> ListOnBoardSerialPorts(const std::string&) {
    return {};
}

std::string DescribeSerialDevice(const std::string&) {
    return "";
}

std::vector<std::string> SerialByIdNames(const std::string&, const std::string&) {
    return {};
}
