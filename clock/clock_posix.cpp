// The real clock and sleeping on Linux: CLOCK_MONOTONIC and nanosleep.
#include <sys/prctl.h>

#include <cerrno>
#include <ctime>

#include "clock_platform.h"

namespace {

// The kernel may let a sleep run 50 us long to merge wake-ups; the main loop's pacing of key
// events wants its sleeps to end on time.
void TightenTimerSlackOnce() {
    static const bool done = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0 || true;
    (void)done;
}

}  // namespace

int64_t RealNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 10000000 + now.tv_nsec / 100;
}

void SleepTicks(int64_t ticks) {
    TightenTimerSlackOnce();
    timespec left{static_cast<time_t>(ticks / 10000000), static_cast<long>(ticks % 10000000) * 100};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
