// The one clock of the whole program, with the driven clock that tests set, and sleeping.
#pragma once

#include <cstdint>

// Signed 64-bit counts of 100-ns ticks, monotonic.
int64_t TwNow();
// Test seam: once a driven clock is set, TwNow() returns its value until TwUseRealClock().
void TwSetDrivenClock(int64_t ticks);
void TwAdvanceDrivenClockMs(int64_t milliseconds);
void TwUseRealClock();
// Whether a test drives the clock: waits then move it instead of passing real time.
bool TwClockIsDriven();
constexpr int64_t kTwTicksPerMs = 10000;

// Always real sleeps, driven clock or not.
void TwSleep(int milliseconds);
// Sleeps until the program clock reads `ticks` (real time; at once when that has passed).
void TwSleepUntil(int64_t ticks);
