// What every application test starts from: a fresh headless window (no display) and a driven
// clock; and what it leaves behind.
#pragma once

#include "window/tw.h"
#include "window/tw_headless.h"

inline void StartHeadlessSession() {
    TwHeadlessResetAll();
    TwSetDrivenClock(1'000'000'000);
    TwOpenWindow(0, 0, 640, 480, true);
}

inline void EndHeadlessSession() {
    TwHeadlessResetAll();
    TwUseRealClock();
}
