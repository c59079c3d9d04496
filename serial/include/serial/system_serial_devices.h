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
// The stable names udev gives the device under `byIdDirectory` (links such as
// "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K-if00-port0"), sorted; none for most
// on-board ports.
std::vector<std::string> SerialByIdNames(const std::string& devicePath,
                                         const std::string& byIdDirectory = "/dev/serial/by-id");
