// The program clock, the driven clock that tests set, and sleeping.
#include "clock/clock.h"

#include <sys/prctl.h>

#include <cerrno>
#include <ctime>

namespace {

bool clockDriven = false;
int64_t drivenTicks = 0;

int64_t RealNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 10000000 + now.tv_nsec / 100;
}

// The kernel may let a sleep run 50 us long to merge wake-ups; the main loop's pacing of key
// events wants its sleeps to end on time.
void TightenTimerSlackOnce() {
    static const bool done = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0 || true;
    (void)done;
}

void SleepTicks(int64_t ticks) {
    TightenTimerSlackOnce();
    timespec left{static_cast<time_t>(ticks / 10000000), static_cast<long>(ticks % 10000000) * 100};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace

int64_t TwNow() {
    return clockDriven ? drivenTicks : RealNow();
}

void TwSetDrivenClock(int64_t ticks) {
    clockDriven = true;
    drivenTicks = ticks;
}

// Starts driving from the real time when the clock was not driven yet.
void TwAdvanceDrivenClockMs(int64_t milliseconds) {
    if (!clockDriven) {
        TwSetDrivenClock(RealNow());
    }
    drivenTicks += milliseconds * kTwTicksPerMs;
}

void TwUseRealClock() {
    clockDriven = false;
}

bool TwClockIsDriven() {
    return clockDriven;
}

// Always a real sleep, driven clock or not: a test waiting on another thread or process must
// really give it time, and its time-outs keep their meaning.
void TwSleep(int milliseconds) {
    if (milliseconds <= 0) {
        return;
    }
    SleepTicks(static_cast<int64_t>(milliseconds) * kTwTicksPerMs);
}

void TwSleepUntil(int64_t ticks) {
    int64_t left = ticks - TwNow();
    if (left > 0) {
        SleepTicks(left);
    }
}
