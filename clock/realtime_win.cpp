#include <windows.h>

#include "clock/realtime.h"

// Windows has no real-time class for an ordinary user; the highest priority of the normal
// class is what it grants everyone.
std::string TwUseRealTimeScheduling() {
    if (SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST) != 0) {
        return "Real-time scheduling: off (not on Windows); the main thread runs at the highest "
               "normal priority.";
    }
    return "Real-time scheduling: off (not on Windows).";
}

// The highest normal priority keeps no other program from running: nothing to lower.
TwOrdinarySchedulingScope::TwOrdinarySchedulingScope() = default;
TwOrdinarySchedulingScope::~TwOrdinarySchedulingScope() = default;
