/*
 * Budgets lines and bytes for each window of at least one second. Admit lets Tick close an expired
 * window before counting, and Tick prints the sum of refused bytes as it starts the next.
 */
#include "irlink/traffic_console.h"

#include <cstdio>

#include "clock/clock.h"

namespace {
constexpr int64_t kWindowTicks = 1000 * kTwTicksPerMs;
}

void TrafficConsole::Tick(int64_t now) {
    if (now - windowStart < kWindowTicks) {
        return;
    }
    if (notShown > 0) {
        std::printf("Too much traffic from the transceiver: %llu bytes not shown.\n",
                    static_cast<unsigned long long>(notShown));
    }
    windowStart = now;
    lines = 0;
    bytesShown = 0;
    notShown = 0;
}

bool TrafficConsole::Admit(size_t bytes, int64_t now) {
    Tick(now);
    if (lines < kMaxLinesPerSecond && bytesShown + bytes <= kMaxBytesPerSecond) {
        ++lines;
        bytesShown += bytes;
        return true;
    }
    // A refused line uses up no budget, so a shorter one may still pass.
    notShown += bytes;
    return false;
}

int64_t TrafficConsole::NextReportTime() const {
    return notShown > 0 ? windowStart + kWindowTicks : 0;
}
