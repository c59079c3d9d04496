// The adapter's latency on Linux. Many USB serial chips (FTDI's above all) hold received bytes
// for a latency timer, 16 ms by default, before passing them on, so a code device's "C" would
// come back that much late. The open asks the driver for low latency (TIOCSSERIAL with
// ASYNC_LOW_LATENCY, which ftdi_sio turns into a 1 ms timer) and lowers the timer in sysfs where
// that file exists and is writable; the close puts back what the open found.
#pragma once

#include <string>

// The system calls behind it, a seam for tests. Each answers false where the device has no such
// setting (a pseudo-terminal, CDC-ACM) or refuses the change (not root).
struct LowLatencyCalls {
    bool (*readSerialFlags)(int fd, int& flags);
    bool (*writeSerialFlags)(int fd, int flags);
    bool (*readLatencyTimer)(const std::string& devicePath, int& milliseconds);
    bool (*writeLatencyTimer)(const std::string& devicePath, int milliseconds);
};
// Puts these calls in place of the system's; nullptr puts the system's back.
void SetLowLatencyCalls(const LowLatencyCalls* calls);

// What the open changed, so that the close can put it back.
struct LatencySettingsFound {
    bool flagsChanged = false;
    int flags = 0;
    bool timerChanged = false;
    int timerMs = 0;
};

// Asks for low latency on the open device and tells what came of it (LowLatencyOn, or
// AdapterLatencyHigh when the timer stays high); a device with neither setting is told nothing.
void RequestLowLatency(int fd, const std::string& devicePath, LatencySettingsFound& found);
// Puts back what RequestLowLatency changed, latest change first. A hung-up descriptor refuses:
// nothing is said then.
void RestoreLatency(int fd, const std::string& devicePath, LatencySettingsFound& found);
