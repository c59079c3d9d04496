#include "clock/realtime.h"

#include <sched.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>

namespace {
// The lowest real-time priority: above every ordinary process, below every real-time service
// (audio, interrupts threads) that may share the machine.
constexpr int kPriority = 1;
}  // namespace

std::string TwUseRealTimeScheduling() {
    sched_param parameter{};
    parameter.sched_priority = kPriority;
    if (sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &parameter) == 0) {
        return "Real-time scheduling: on (SCHED_FIFO, priority " + std::to_string(kPriority) + ").";
    }
    const int error = errno;
    rlimit limit{};
    if (error == EPERM && getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur == 0) {
        return "Real-time scheduling: off (RLIMIT_RTPRIO is 0; the README says how to grant "
               "it).";
    }
    return std::string("Real-time scheduling: off (") + std::strerror(error) + ").";
}
