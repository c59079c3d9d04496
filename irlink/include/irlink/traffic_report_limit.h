// Keeps the reports of device traffic bounded: a device that streams noise would otherwise have
// every read reported, and the console would print ten characters for each byte, without limit.
// The limit sits in the link rather than in a sink because its count is due by the clock: only
// the link is stepped on the loop's turns and woken by its timers, so only it can tell the last
// count of a burst after the device has gone quiet.
#pragma once

#include <cstddef>
#include <cstdint>

#include "clock/loop_timer.h"

class TrafficReportLimit {
  public:
    static constexpr int kMaxReportsPerSecond = 200;
    static constexpr size_t kMaxBytesPerSecond = 4096;

    // Whether a report of `bytes` device bytes may be made in the current second; when not,
    // the bytes are counted as not reported. Tick first, so that the second is the current one.
    bool Admit(size_t bytes);
    // Once a second: the number of bytes held back in the second that ended (0 for none).
    // While some are held back, the loop is woken for the end of the second.
    uint64_t Tick(int64_t now);

  private:
    int64_t windowStart = 0;
    int reports = 0;
    size_t bytesReported = 0;
    uint64_t notReported = 0;
    LoopTimer countDue;
};
