#include "low_latency.h"

#include <linux/serial.h>
#include <stdlib.h>
#include <sys/ioctl.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "events/event_channel.h"
#include "serial/adapter_latency.h"
#include "serial/serial_events.h"

namespace {

// TIOCSSERIAL writes the whole structure back, so it is read first and only the flags change.
bool SystemReadSerialFlags(int fd, int& flags) {
    serial_struct info{};
    if (ioctl(fd, TIOCGSERIAL, &info) != 0) {
        return false;
    }
    flags = info.flags;
    return true;
}

bool SystemWriteSerialFlags(int fd, int flags) {
    serial_struct info{};
    if (ioctl(fd, TIOCGSERIAL, &info) != 0) {
        return false;
    }
    info.flags = flags;
    return ioctl(fd, TIOCSSERIAL, &info) == 0;
}

// /sys/class/tty/NAME/device/latency_timer, NAME the terminal a device path (or a link such as
// /dev/serial/by-id/...) leads to.
std::string LatencyTimerFile(const std::string& devicePath) {
    char* resolved = realpath(devicePath.c_str(), nullptr);
    if (resolved == nullptr) {
        return "";
    }
    const std::string real = resolved;
    free(resolved);
    return "/sys/class/tty/" + real.substr(real.rfind('/') + 1) + "/device/latency_timer";
}

bool SystemReadLatencyTimer(const std::string& devicePath, int& milliseconds) {
    const std::string file = LatencyTimerFile(devicePath);
    std::ifstream in(file);
    return !file.empty() && (in >> milliseconds) && milliseconds >= 0;
}

bool SystemWriteLatencyTimer(const std::string& devicePath, int milliseconds) {
    const std::string file = LatencyTimerFile(devicePath);
    if (file.empty()) {
        return false;
    }
    // Only root may write the file; an unprivileged open fails at once.
    std::FILE* out = std::fopen(file.c_str(), "w");
    if (out == nullptr) {
        return false;
    }
    const bool written = std::fprintf(out, "%d\n", milliseconds) > 0;
    return std::fclose(out) == 0 && written;
}

const LowLatencyCalls kSystemCalls = {SystemReadSerialFlags, SystemWriteSerialFlags,
                                      SystemReadLatencyTimer, SystemWriteLatencyTimer};
const LowLatencyCalls* calls = &kSystemCalls;

}  // namespace

void SetLowLatencyCalls(const LowLatencyCalls* replacement) {
    calls = replacement != nullptr ? replacement : &kSystemCalls;
}

void RequestLowLatency(int fd, const std::string& devicePath, LatencySettingsFound& found) {
    found = LatencySettingsFound{};
    int flags = 0;
    bool flagOn = false;
    const bool hasFlags = calls->readSerialFlags(fd, flags);
    if (hasFlags) {
        flagOn = (flags & ASYNC_LOW_LATENCY) != 0;
        if (!flagOn && calls->writeSerialFlags(fd, flags | ASYNC_LOW_LATENCY)) {
            found.flagsChanged = true;
            found.flags = flags;
            // Some drivers take the request and ignore the flag (CDC-ACM): read what stuck.
            int now = 0;
            flagOn = calls->readSerialFlags(fd, now) && (now & ASYNC_LOW_LATENCY) != 0;
        }
    }
    int timerMs = 0;
    const bool hasTimer = calls->readLatencyTimer(devicePath, timerMs);
    // ftdi_sio has already lowered its timer for the flag; otherwise root may lower it here.
    if (hasTimer && timerMs > 1) {
        const int before = timerMs;
        if (calls->writeLatencyTimer(devicePath, 1)) {
            found.timerChanged = true;
            found.timerMs = before;
            if (!calls->readLatencyTimer(devicePath, timerMs)) {
                timerMs = 1;
            }
        }
    }
    if (hasTimer) {
        if (timerMs <= 1) {
            EmitEvent<SerialEvent>(LowLatencyOn{devicePath});
        } else {
            EmitEvent<SerialEvent>(
                AdapterLatencyHigh{devicePath, timerMs, LatencyTimerFix::UdevRule});
        }
    } else if (flagOn) {
        EmitEvent<SerialEvent>(LowLatencyOn{devicePath});
    }
}

void RestoreLatency(int fd, const std::string& devicePath, LatencySettingsFound& found) {
    // The timer first: ftdi_sio keeps its device at 1 ms while the flag is set, and sets the
    // timer's own value again once the flag is cleared.
    if (found.timerChanged) {
        calls->writeLatencyTimer(devicePath, found.timerMs);
    }
    if (found.flagsChanged) {
        calls->writeSerialFlags(fd, found.flags);
    }
    found = LatencySettingsFound{};
}

int AdapterLatencyTimerMs(const std::string& devicePath) {
    int milliseconds = 0;
    return calls->readLatencyTimer(devicePath, milliseconds) ? milliseconds : -1;
}
