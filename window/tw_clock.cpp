// The program's one clock, with the driven clock that tests set, and sleeping.
#include <cerrno>
#include <ctime>

#include "window/tw.h"

namespace {

bool clockDriven = false;
int64_t drivenTicks = 0;

int64_t RealNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 10000000 + now.tv_nsec / 100;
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

// Always a real sleep, driven clock or not: a test waiting on another thread or process must
// really give it time, and its time-outs keep their meaning.
void TwSleep(int milliseconds) {
    if (milliseconds <= 0) {
        return;
    }
    timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
