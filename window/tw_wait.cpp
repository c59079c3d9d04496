// The main loop's wait: the deadline on the program clock becomes the backend's time-out, or,
// under a driven clock, a step of that clock.
#include "tw_internal.h"
#include "window/tw.h"

namespace {

// Without a window (--type) there is no window system to wait on, and no reason to look at it
// often: only the extra sources, the clock and signals wake the wait.
bool Wait(int64_t timeoutTicks, std::span<TwWaitSource> extras) {
    return TwWindowIsOpen() ? TwPlatformWaitForEvents(timeoutTicks, extras)
                            : TwSystemWait(-1, extras, timeoutTicks);
}

}  // namespace

void TwWaitForEvents(int64_t deadline, std::span<TwWaitSource> extras) {
    if (TwInputPending()) {
        // Only a look, so that the next turn knows which sources to read.
        Wait(0, extras);
        return;
    }
    if (TwClockIsDriven()) {
        // Tests move time themselves; what is ready now still ends the wait first.
        if (!Wait(0, extras) && deadline > TwNow()) {
            TwSetDrivenClock(deadline);
        }
        return;
    }
    int64_t timeout = -1;
    if (deadline != 0) {
        timeout = deadline - TwNow();
        timeout = timeout > 0 ? timeout : 0;
    }
    Wait(timeout, extras);
}
