// The main loop's wait: the deadline on the program clock becomes the backend's time-out, or,
// under a driven clock, a step of that clock.
#include "tw_internal.h"
#include "window/tw.h"

void TwWaitForEvents(int64_t deadline, TwWaitSource extra) {
    if (TwInputPending()) {
        return;
    }
    if (TwClockIsDriven()) {
        // Tests move time themselves; what is ready now still ends the wait first.
        if (!TwPlatformWaitForEvents(0, extra) && deadline > TwNow()) {
            TwSetDrivenClock(deadline);
        }
        return;
    }
    int64_t timeout = -1;
    if (deadline != 0) {
        timeout = deadline - TwNow();
        timeout = timeout > 0 ? timeout : 0;
    }
    TwPlatformWaitForEvents(timeout, extra);
}
