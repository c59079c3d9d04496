// The system's wait on POSIX systems: ppoll on the window system's connection and one more
// descriptor, with a time-out as precise as the timer allows.
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <ctime>
#include <vector>

#include "tw_internal.h"

namespace {

// The kernel may let a wait run 50 us long to merge wake-ups; the key scheduler's pacing wants
// its wake-ups on time.
void TightenTimerSlackOnce() {
    static const bool done = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0 || true;
    (void)done;
}

}  // namespace

bool TwSystemWait(intptr_t windowHandle, std::span<TwWaitSource> extras, int64_t timeoutTicks) {
    TightenTimerSlackOnce();
    // Kept between waits: the loop waits often, and on the same few descriptors.
    static std::vector<pollfd> fds;
    fds.clear();
    const int interrupts = TwConsoleInterruptFd();
    if (interrupts >= 0) {
        fds.push_back(pollfd{interrupts, POLLIN, 0});
    }
    if (windowHandle >= 0) {
        fds.push_back(pollfd{static_cast<int>(windowHandle), POLLIN, 0});
    }
    const size_t firstExtra = fds.size();
    for (const TwWaitSource& extra : extras) {
        if (extra.handle >= 0) {
            // With no events asked for, a hang-up or an error still ends the wait.
            const short events =
                static_cast<short>((extra.readable ? POLLIN : 0) | (extra.writable ? POLLOUT : 0));
            fds.push_back(pollfd{static_cast<int>(extra.handle), events, 0});
        }
    }
    const nfds_t count = fds.size();
    timespec timeout{};
    timespec* limit = nullptr;
    if (timeoutTicks >= 0) {
        timeout.tv_sec = static_cast<time_t>(timeoutTicks / 10000000);
        timeout.tv_nsec = static_cast<long>(timeoutTicks % 10000000) * 100;
        limit = &timeout;
    }
    // A signal (Ctrl+C) ends the wait with EINTR, or through the interrupt descriptor when it
    // came just before the wait: either way the loop sees it at once.
    const int ready = ppoll(count > 0 ? fds.data() : nullptr, count, limit, nullptr);
    if (ready > 0 && interrupts >= 0 && (fds[0].revents & POLLIN)) {
        char drained[64];
        while (read(interrupts, drained, sizeof drained) > 0) {
        }
    }
    size_t polled = firstExtra;
    for (TwWaitSource& extra : extras) {
        extra.ready = false;
        if (extra.handle >= 0) {
            extra.ready = ready > 0 && fds[polled].revents != 0;
            ++polled;
        }
    }
    return ready > 0;
}
