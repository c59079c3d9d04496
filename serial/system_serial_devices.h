// The serial devices this machine has, as /sys/class/tty lists them.
#pragma once

#include <string>
#include <vector>

// Device paths ("/dev/ttyS0", "/dev/ttyUSB0") of the terminals backed by real hardware, in a
// stable order: on-board ports first, USB adapters last, each group by name and number.
// `sysClassTty` is where the system lists its terminals (another tree in tests).
std::vector<std::string> ListSystemSerialDevices(const std::string& sysClassTty = "/sys/class/tty");
// A few words about the hardware behind a device path (a USB adapter's product name), or an
// empty text when the system does not say.
std::string DescribeSerialDevice(const std::string& devicePath);
