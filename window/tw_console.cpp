// The console: line-buffered standard output, and Ctrl+C and SIGTERM as signals.
#include <csignal>
#include <cstdio>

#include "window/tw.h"

namespace {

void (*interruptHandler)() = nullptr;

void OnSignal(int) {
    interruptHandler();
}

}  // namespace

void TwSetUpConsole() {
    // The console is often a pipe: every line must arrive as it is printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
}

void TwCatchConsoleInterrupts(void (*onInterrupt)()) {
    interruptHandler = onInterrupt;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
}
