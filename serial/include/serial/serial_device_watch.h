// Notice of serial devices arriving, so that a program waiting for its transceiver looks again
// as soon as an adapter is plugged in instead of only at its slow rescan. The system's side sits
// behind this seam: libudev's monitor on Linux; on Windows, the presence of the ports and the
// window's device-change messages can stand behind the same two calls.
#pragma once

#include <cstdint>
#include <memory>

class SerialDeviceWatch {
  public:
    virtual ~SerialDeviceWatch() = default;

    // What a main loop waits on for the system's notices: a descriptor (a HANDLE where the
    // system has those), or -1 when there is none to wait on; then only the rescan finds new
    // devices.
    virtual intptr_t WaitHandle() const = 0;
    // Takes every notice that came since the last call, without waiting. True when a serial
    // device arrived (or changed), so the candidates are worth listing again.
    virtual bool TakeArrivals() = 0;
};

// The system's watch: libudev's monitor of the tty subsystem on Linux, when udev runs; without
// it (or on a system with no notices yet) a watch that never tells and has no WaitHandle.
std::unique_ptr<SerialDeviceWatch> OpenSystemSerialDeviceWatch();

// How often the candidates are listed again while the program waits for a transceiver: often
// where the system gives no notice of arrivals, rarely (a fallback) where it does.
constexpr int64_t kRescanWithoutNoticesMs = 1000;
constexpr int64_t kRescanWithNoticesMs = 5000;
