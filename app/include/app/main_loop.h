// The main loop, written once for every front end: each turn the front ends take their input,
// the application supervises its parts, the front ends show the result, and the loop sleeps
// until the earliest deadline any of them reports, the device or the window has something, or
// a console interrupt comes. Under the driven clock (tests) the wait moves the clock on to that
// deadline instead, so a turn happens exactly when something falls due.
#pragma once

#include <cstdint>
#include <vector>

#include "app/front_end.h"
#include "app/keyboard_emulator_app.h"

// From now on Ctrl+C, SIGTERM and SIGHUP reach RunApp's loop as Commands::ConsoleInterrupt.
void CatchConsoleInterruptsForTheLoop();

struct LoopStatistics {
    int64_t turns = 0;
};

// Runs until the application's quit is set (or a front end ends the loop); returns how it went.
LoopStatistics RunApp(KeyboardEmulatorApp& app, const std::vector<FrontEnd*>& frontEnds);
// The deadline of the next wait: the earliest LoopTimer set, whoever set it (the parts below the
// application, the application, the front ends), or 0 for none.
int64_t NextLoopDeadline();
