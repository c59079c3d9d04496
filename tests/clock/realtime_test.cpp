#include "clock/realtime.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <string>
#include <thread>

namespace {

struct Scheduling {
    int policy = -1;
    int priority = -1;
};

Scheduling Current() {
    Scheduling now;
    sched_param parameter{};
    now.policy = sched_getscheduler(0);
    if (sched_getparam(0, &parameter) == 0) {
        now.priority = parameter.sched_priority;
    }
    return now;
}

}  // namespace

// A wait on another program lowers a real-time thread to ordinary scheduling and puts its
// real-time scheduling back after, the reset-on-fork flag with it; an ordinary thread is left
// as it is. On a thread of its own, so that the test's stays ordinary.
TEST(OrdinarySchedulingScope, LowersARealTimeThreadForItsLifeAndPutsItBack) {
    Scheduling ordinaryInside, ordinaryAfter, realTime, inside, after;
    std::string line;
    std::thread([&] {
        {
            const TwOrdinarySchedulingScope scope;
            ordinaryInside = Current();
        }
        ordinaryAfter = Current();
        line = TwUseRealTimeScheduling();
        realTime = Current();
        {
            const TwOrdinarySchedulingScope scope;
            inside = Current();
        }
        after = Current();
    }).join();
    EXPECT_EQ(ordinaryInside.policy, SCHED_OTHER);
    EXPECT_EQ(ordinaryAfter.policy, SCHED_OTHER);
    if (line.rfind("Real-time scheduling: on", 0) != 0) {
        GTEST_SKIP() << line;
    }
    EXPECT_EQ(realTime.policy, SCHED_FIFO | SCHED_RESET_ON_FORK);
    EXPECT_EQ(inside.policy, SCHED_OTHER | SCHED_RESET_ON_FORK);
    EXPECT_EQ(inside.priority, 0);
    EXPECT_EQ(after.policy, realTime.policy);
    EXPECT_EQ(after.priority, realTime.priority);
}
