// The platform's part of the clock (clock/ only): the real monotonic time and a real sleep.
#pragma once

#include <cstdint>

// The monotonic time in 100-ns ticks.
int64_t RealNow();
// Sleeps `ticks` 100-ns ticks of real time.
void SleepTicks(int64_t ticks);
