// The system's wait on Windows: MsgWaitForMultipleObjectsEx on the thread's window messages,
// the console interrupt's event and the sources' events (the serial port's reader thread sets
// its own when bytes come or the device goes), with the time-out in whole milliseconds rounded
// up (so a wait never ends before its deadline; the clock's finer timer period keeps the
// rounding small).
#include <windows.h>

#include "tw_internal.h"

namespace {

// Output that waits for room has no event to wait on: it is given its turn every millisecond.
constexpr int64_t kOutputTurnTicks = 10000;

}  // namespace

bool TwSystemWait(intptr_t, std::span<TwWaitSource> extras, int64_t timeoutTicks) {
    HANDLE handles[MAXIMUM_WAIT_OBJECTS - 1];
    // Which of `extras` each handle is, or none for the interrupt's event.
    TwWaitSource* sourceOf[MAXIMUM_WAIT_OBJECTS - 1] = {};
    DWORD count = 0;
    if (HANDLE interrupts = TwConsoleInterruptEvent(); interrupts != nullptr) {
        handles[count++] = interrupts;
    }
    for (TwWaitSource& extra : extras) {
        extra.ready = false;
        if (extra.handle != -1 && extra.readable && count < MAXIMUM_WAIT_OBJECTS - 1) {
            sourceOf[count] = &extra;
            handles[count++] = reinterpret_cast<HANDLE>(extra.handle);
        }
        if (extra.writable && (timeoutTicks < 0 || timeoutTicks > kOutputTurnTicks)) {
            timeoutTicks = kOutputTurnTicks;
        }
    }
    DWORD milliseconds = INFINITE;
    if (timeoutTicks >= 0) {
        milliseconds = static_cast<DWORD>((timeoutTicks + 9999) / 10000);
    }
    const DWORD woken = MsgWaitForMultipleObjectsEx(count, count > 0 ? handles : nullptr,
                                                    milliseconds, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    // The one handle the wait returned; any other that is set ends the next wait at once.
    if (woken < WAIT_OBJECT_0 + count && sourceOf[woken - WAIT_OBJECT_0] != nullptr) {
        sourceOf[woken - WAIT_OBJECT_0]->ready = true;
    }
    return woken != WAIT_TIMEOUT && woken != WAIT_FAILED;
}
