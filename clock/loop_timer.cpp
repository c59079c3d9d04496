/*
 * Links every timer into one list from construction to destruction, so the soonest due time is
 * found by walking it; a due time of 0 marks a timer that is not set.
 */
#include "clock/loop_timer.h"

#include "clock/clock.h"

namespace {

// Every timer alive, set or not; a list threaded through the timers themselves.
LoopTimer* first = nullptr;

}  // namespace

LoopTimer::LoopTimer() : next(first) {
    if (first != nullptr) {
        first->previous = this;
    }
    first = this;
}

LoopTimer::~LoopTimer() {
    if (previous != nullptr) {
        previous->next = next;
    } else {
        first = next;
    }
    if (next != nullptr) {
        next->previous = previous;
    }
}

void LoopTimer::SetAfter(int64_t start, int64_t milliseconds) {
    due = start + milliseconds * kTwTicksPerMs;
}

bool LoopTimer::Due() const {
    return due != 0 && TwNow() >= due;
}

int64_t LoopTimer::Earliest() {
    return EarliestAfter(0);
}

int64_t LoopTimer::EarliestAfter(int64_t ticks) {
    int64_t earliest = 0;
    for (const LoopTimer* timer = first; timer != nullptr; timer = timer->next) {
        // With due times 0, 500 and 300, ticks 0 gives 300 and ticks 300 gives 500; 0 means none
        // is later.
        if (timer->due > ticks && (earliest == 0 || timer->due < earliest)) {
            earliest = timer->due;
        }
    }
    return earliest;
}
