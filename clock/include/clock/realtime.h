// Real-time scheduling for the thread that paces the key events, where the system grants it.
#pragma once

#include <string>

// Puts the calling thread under SCHED_FIFO at a low priority when the process may use real-time
// scheduling (RLIMIT_RTPRIO above 0, or the privilege); threads and processes it starts later
// run as usual. Returns the console line that says which way it went.
std::string TwUseRealTimeScheduling();
