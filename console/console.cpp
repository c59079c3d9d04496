/*
 * Keeps two process-wide flags: one is merely stored for callers to ask about, the other turns
 * FlushConsoleOutput into a no-op until ReleaseConsole.
 */
#include "console/console.h"

#include <cstdio>

namespace {
bool quietConsole = false;
bool consoleHeld = false;
}  // namespace

void SetConsoleQuiet(bool quiet) {
    quietConsole = quiet;
}

bool ConsoleQuiet() {
    return quietConsole;
}

void HoldConsole() {
    consoleHeld = true;
}

void ReleaseConsole() {
    consoleHeld = false;
    std::fflush(stdout);
}

void FlushConsoleOutput() {
    if (!consoleHeld) {
        std::fflush(stdout);
    }
}
