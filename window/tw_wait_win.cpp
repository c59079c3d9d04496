// The system's wait on Windows: MsgWaitForMultipleObjects on the thread's window messages and
// the serial port's handle, with the time-out in whole milliseconds rounded up (so a wait never
// ends before its deadline; the clock's finer timer period keeps the rounding small).
#include <windows.h>

#include "tw_internal.h"

bool TwSystemWait(intptr_t, std::span<const TwWaitSource> extras, int64_t timeoutTicks) {
    HANDLE handles[MAXIMUM_WAIT_OBJECTS - 1];
    DWORD count = 0;
    for (const TwWaitSource& extra : extras) {
        if (extra.handle != -1 && extra.readable && !extra.writable &&
            count < MAXIMUM_WAIT_OBJECTS - 1) {
            handles[count++] = reinterpret_cast<HANDLE>(extra.handle);
        } else if (extra.readable || extra.writable) {
            // A port with no event to wait on (the comm handle itself is no such event) is
            // read, or given its queued output, every millisecond, as the loop always did.
            timeoutTicks = timeoutTicks >= 0 && timeoutTicks < 10000 ? timeoutTicks : 10000;
        }
    }
    DWORD milliseconds = INFINITE;
    if (timeoutTicks >= 0) {
        milliseconds = static_cast<DWORD>((timeoutTicks + 9999) / 10000);
    }
    const DWORD woken = MsgWaitForMultipleObjectsEx(count, count > 0 ? handles : nullptr,
                                                    milliseconds, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    return woken != WAIT_TIMEOUT && woken != WAIT_FAILED;
}
