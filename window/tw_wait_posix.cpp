// The system's wait on POSIX systems: ppoll on the window system's connection, one more
// descriptor and an open file chooser, with a time-out as precise as the timer allows.
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <ctime>

#include "tw_internal.h"

namespace {

// The kernel may let a wait run 50 us long to merge wake-ups; the key scheduler's pacing wants
// its wake-ups on time.
void TightenTimerSlackOnce() {
    static const bool done = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0 || true;
    (void)done;
}

}  // namespace

bool TwSystemWait(intptr_t windowHandle, TwWaitSource extra, int64_t timeoutTicks) {
    TightenTimerSlackOnce();
    pollfd fds[4];
    nfds_t count = 0;
    const int interrupts = TwConsoleInterruptFd();
    if (interrupts >= 0) {
        fds[count++] = pollfd{interrupts, POLLIN, 0};
    }
    if (windowHandle >= 0) {
        fds[count++] = pollfd{static_cast<int>(windowHandle), POLLIN, 0};
    }
    if (extra.handle >= 0) {
        // With no events asked for, a hang-up or an error still ends the wait.
        const short events =
            static_cast<short>((extra.readable ? POLLIN : 0) | (extra.writable ? POLLOUT : 0));
        fds[count++] = pollfd{static_cast<int>(extra.handle), events, 0};
    }
    // An open file chooser: what it prints, then its end.
    if (const intptr_t chooser = TwPlatformFileChooserWaitHandle(); chooser >= 0) {
        fds[count++] = pollfd{static_cast<int>(chooser), POLLIN, 0};
    }
    timespec timeout{};
    timespec* limit = nullptr;
    if (timeoutTicks >= 0) {
        timeout.tv_sec = static_cast<time_t>(timeoutTicks / 10000000);
        timeout.tv_nsec = static_cast<long>(timeoutTicks % 10000000) * 100;
        limit = &timeout;
    }
    // A signal (Ctrl+C) ends the wait with EINTR, or through the interrupt descriptor when it
    // came just before the wait: either way the loop sees it at once.
    const int ready = ppoll(count > 0 ? fds : nullptr, count, limit, nullptr);
    if (ready > 0 && interrupts >= 0 && (fds[0].revents & POLLIN)) {
        char drained[64];
        while (read(interrupts, drained, sizeof drained) > 0) {
        }
    }
    return ready > 0;
}
