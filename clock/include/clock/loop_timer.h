// A deadline a part keeps for the main loop: while it is set, the loop's wait ends no later than
// it. A part that waits by the clock sets one and asks it whether it is due, so the wake-up and
// the check are the same value and a wait can never be started without the loop knowing when to
// wake. Timers belong to the loop's thread; the loop asks for the earliest of them all.
#pragma once

#include <cstdint>

class LoopTimer {
  public:
    LoopTimer();
    ~LoopTimer();
    LoopTimer(const LoopTimer&) = delete;
    LoopTimer& operator=(const LoopTimer&) = delete;

    // Due at `ticks` of the program clock (at once when that has passed); 0 clears it.
    void SetAt(int64_t ticks) { due = ticks; }
    // Due `milliseconds` after `start`.
    void SetAfter(int64_t start, int64_t milliseconds);
    void Clear() { due = 0; }
    bool IsSet() const { return due != 0; }
    int64_t DueTime() const { return due; }
    // Set, and the clock has reached it.
    bool Due() const;

    // The earliest of every timer set, or 0 for none.
    static int64_t Earliest();
    // The earliest of those due later than `ticks`, or 0 for none: what a test that steps the
    // clock itself moves it to when the timers already due are not its part's.
    static int64_t EarliestAfter(int64_t ticks);

  private:
    int64_t due = 0;
    LoopTimer* next = nullptr;
    LoopTimer* previous = nullptr;
};
