// What the floor processes (bare-relay, bare-x-client) share: the length of the command they
// write for a press, as long as the program's, and the clock their records are taken on.
#pragma once

#include <time.h>

#include <cstddef>

// 0x03 and the pulse train of one key, as long as the program's for a press.
constexpr size_t kPulseCommandBytes = 53;
constexpr size_t kCodeCommandBytes = 5;

// The monotonic clock of the program's own send-time records, in milliseconds.
inline double MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}
