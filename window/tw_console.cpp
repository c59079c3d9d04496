// The console: line-buffered standard output, and Ctrl+C, SIGTERM and a hang-up as signals.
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
    // Closing the terminal the desktop entry opens hangs up the console: quit the same way,
    // unless started with nohup, which asks for the hang-up to be ignored.
    if (std::signal(SIGHUP, OnSignal) == SIG_IGN) {
        std::signal(SIGHUP, SIG_IGN);
    }
}
