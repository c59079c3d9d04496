// The latency timer of the USB serial adapter behind a device, for listings: where the system
// keeps it (sysfs on Linux, the FTDI driver's registry key on Windows).
#pragma once

#include <string>

// The timer in milliseconds, or -1 when the device has none or it cannot be read.
int AdapterLatencyTimerMs(const std::string& devicePath);
