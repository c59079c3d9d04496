// The serial devices this machine has, as /sys/class/tty lists them.
#pragma once

#include <string>
#include <vector>

// Device paths ("/dev/ttyUSB0", "/dev/ttyACM0") of the USB serial adapters, which the automatic
// scan tries, in a stable order: by name and number. `sysClassTty` is where the system lists its
// terminals (another tree in tests).
std::vector<std::string> ListSystemSerialDevices(const std::string& sysClassTty = "/sys/class/tty");
// The on-board UARTs that are present ("/dev/ttyS0", a Raspberry Pi's "/dev/ttyAMA0"), in the
// same order. They cannot run at 380000 bit/s, and may carry a login console or a Bluetooth
// chip that the scan's reset bytes would upset: they are used only when named.
std::vector<std::string> ListOnBoardSerialPorts(const std::string& sysClassTty = "/sys/class/tty");
// A few words about the hardware behind a device path (a USB adapter's product name), or an
// empty text when the system does not say.
std::string DescribeSerialDevice(const std::string& devicePath);
// The stable names udev gives the device under `byIdDirectory` (links such as
// "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K-if00-port0"), sorted; none for most
// on-board ports.
std::vector<std::string> SerialByIdNames(const std::string& devicePath,
                                         const std::string& byIdDirectory = "/dev/serial/by-id");

// Serial ports the system lists that the automatic scan does not reach (on Windows those above
// COM31), each used when named; none on Linux.
std::vector<std::string> ListSerialPortsBeyondScan();
// Whether the device a port stands for is there now: its node on Linux; on Windows a COM port
// that the system lists or whose name stands for a device.
bool SerialDevicePresent(const std::string& devicePath);
