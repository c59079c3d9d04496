/*
 * Puts the calling thread under SCHED_FIFO and reports the outcome as text; a scope object drops a
 * real-time thread to ordinary scheduling, and its destructor restores the saved policy and
 * priority.
 */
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
    // With the reset flag, child processes start under ordinary scheduling instead of inheriting
    // the real-time policy.
    if (sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &parameter) == 0) {
        return "Real-time scheduling: on (SCHED_FIFO, priority " + std::to_string(kPriority) + ").";
    }
    // Copied at once, since getrlimit below may overwrite errno.
    const int error = errno;
    rlimit limit{};
    if (error == EPERM && getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur == 0) {
        return "Real-time scheduling: off (RLIMIT_RTPRIO is 0; the README says how to grant "
               "it).";
    }
    return std::string("Real-time scheduling: off (") + std::strerror(error) + ").";
}

TwOrdinarySchedulingScope::TwOrdinarySchedulingScope() {
    const int current = sched_getscheduler(0);
    sched_param parameter{};
    if (current < 0 || sched_getparam(0, &parameter) != 0) {
        return;
    }
    // The kernel reports this flag mixed into the policy value, so it is masked off before the
    // policies are compared.
    const int resetOnFork = current & SCHED_RESET_ON_FORK;
    if ((current & ~SCHED_RESET_ON_FORK) != SCHED_FIFO &&
        (current & ~SCHED_RESET_ON_FORK) != SCHED_RR) {
        return;
    }
    // The reset-on-fork flag stays: only a privileged thread may clear it.
    const sched_param ordinary{};
    if (sched_setscheduler(0, SCHED_OTHER | resetOnFork, &ordinary) == 0) {
        // Kept with the flag still in it, so the destructor's call does not try to clear it.
        policy = current;
        priority = parameter.sched_priority;
    }
}

TwOrdinarySchedulingScope::~TwOrdinarySchedulingScope() {
    if (policy >= 0) {
        sched_param parameter{};
        parameter.sched_priority = priority;
        sched_setscheduler(0, policy, &parameter);
    }
}
