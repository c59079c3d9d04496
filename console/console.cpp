#include "console/console.h"

#include <cstdarg>
#include <cstdio>

namespace {
bool quietConsole = false;
}  // namespace

void SetConsoleQuiet(bool quiet) {
    quietConsole = quiet;
}

bool ConsoleQuiet() {
    return quietConsole;
}

void TrafficPrintf(const char* format, ...) {
    if (quietConsole) {
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
}
