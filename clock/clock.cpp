// The program clock, the driven clock that tests set, and sleeping, over the platform's real
// clock (clock_posix.cpp, clock_win.cpp).
#include "clock/clock.h"

#include "clock_platform.h"

namespace {

bool clockDriven = false;
int64_t drivenTicks = 0;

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
