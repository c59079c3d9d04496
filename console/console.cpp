/*
 * Keeps one process-wide flag, initially off, behind a setter and getter.
 */
#include "console/console.h"

namespace {
bool quietConsole = false;
}  // namespace

void SetConsoleQuiet(bool quiet) {
    quietConsole = quiet;
}

bool ConsoleQuiet() {
    return quietConsole;
}
