// What every application test starts from: a fresh headless window (no display) and a driven
// clock; and what it leaves behind.
#pragma once

#include <optional>

#include "app/console_sink.h"
#include "window/tw.h"
#include "window/tw_headless.h"

// The parts' lines on the console, as the program prints them, for the tests that read them.
inline std::optional<ConsoleSink>& HeadlessConsoleSink() {
    static std::optional<ConsoleSink> sink;
    return sink;
}

inline void StartHeadlessSession() {
    HeadlessConsoleSink().emplace();
    TwHeadlessResetAll();
    TwSetDrivenClock(1'000'000'000);
    TwOpenWindow(0, 0, 640, 480, true);
}

inline void EndHeadlessSession() {
    TwHeadlessResetAll();
    TwUseRealClock();
    HeadlessConsoleSink().reset();
}
