// Real-time scheduling for the thread that paces the key events, where the system grants it.
#pragma once

#include <string>

// Puts the calling thread under SCHED_FIFO at a low priority when the process may use real-time
// scheduling (RLIMIT_RTPRIO above 0, or the privilege); threads and processes it starts later
// run as usual. Returns the console line that says which way it went.
std::string TwUseRealTimeScheduling();

// Ordinary scheduling for the calling thread while this lives, and its real-time scheduling back
// after: for a wait on another program (the clipboard's owner) that the thread spins through,
// which at real-time priority would keep that program from running on the same core.
class TwOrdinarySchedulingScope {
  public:
    TwOrdinarySchedulingScope();
    ~TwOrdinarySchedulingScope();
    TwOrdinarySchedulingScope(const TwOrdinarySchedulingScope&) = delete;
    TwOrdinarySchedulingScope& operator=(const TwOrdinarySchedulingScope&) = delete;

  private:
    int policy = -1;  // the real-time policy to put back; -1 when there is none
    int priority = 0;
};
