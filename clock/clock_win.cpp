// The real clock and sleeping on Windows: the performance counter and a waitable timer.
#include <windows.h>
// After windows.h, which it needs.
#include <timeapi.h>

#include <cstdlib>

#include "clock/clock.h"
#include "clock_platform.h"

namespace {

int64_t CounterFrequency() {
    static const int64_t frequency = [] {
        LARGE_INTEGER value{};
        QueryPerformanceFrequency(&value);
        return static_cast<int64_t>(value.QuadPart);
    }();
    return frequency;
}

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

// A plain Sleep(1) lasts a whole timer tick, 15.6 ms by default, which would stretch every
// 10 ms gap between key events. The finer timer resolution is asked for once and given back at
// exit; where Windows has high-resolution waitable timers (10 1803 on), sleeps use one.
class Sleeper {
  public:
    Sleeper() {
        periodRaised = timeBeginPeriod(1) == TIMERR_NOERROR;
        timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                       TIMER_ALL_ACCESS);
        if (timer == nullptr) {
            timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
        }
    }
    ~Sleeper() {
        if (timer != nullptr) {
            CloseHandle(timer);
        }
        if (periodRaised) {
            timeEndPeriod(1);
        }
    }
    Sleeper(const Sleeper&) = delete;
    Sleeper& operator=(const Sleeper&) = delete;

    void Sleep(int64_t ticks) {
        LARGE_INTEGER due{};
        due.QuadPart = -ticks;  // negative: relative, in 100-ns units
        if (timer != nullptr && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
            WaitForSingleObject(timer, INFINITE);
            return;
        }
        ::Sleep(static_cast<DWORD>((ticks + kTwTicksPerMs - 1) / kTwTicksPerMs));
    }

  private:
    HANDLE timer = nullptr;
    bool periodRaised = false;
};

}  // namespace

// The performance counter in 100-ns ticks, split so that counts of years cannot overflow.
int64_t RealNow() {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    const int64_t frequency = CounterFrequency();
    const int64_t count = static_cast<int64_t>(counter.QuadPart);
    return count / frequency * 10000000 + count % frequency * 10000000 / frequency;
}

void SleepTicks(int64_t ticks) {
    static Sleeper sleeper;
    sleeper.Sleep(ticks);
}
