/*
 * Admits reports within a count and a byte budget per window; refused bytes add up until Tick, a
 * full window after its start, returns them and resets everything.
 */
#include "irlink/traffic_report_limit.h"

#include "clock/clock.h"

namespace {
constexpr int64_t kWindowTicks = 1000 * kTwTicksPerMs;
}

uint64_t TrafficReportLimit::Tick(int64_t now) {
    if (now - windowStart < kWindowTicks) {
        return 0;
    }
    const uint64_t heldBack = notReported;
    windowStart = now;
    reports = 0;
    bytesReported = 0;
    notReported = 0;
    countDue.Clear();
    return heldBack;
}

bool TrafficReportLimit::Admit(size_t bytes) {
    // No clock is read here, so a spent budget stays spent until Tick runs.
    if (reports < kMaxReportsPerSecond && bytesReported + bytes <= kMaxBytesPerSecond) {
        ++reports;
        bytesReported += bytes;
        return true;
    }
    notReported += bytes;
    countDue.SetAt(windowStart + kWindowTicks);
    return false;
}
