// The console on Windows: UTF-8 output that reaches a pipe at once, and Ctrl+C, Ctrl+Break and
// the closing of the console window as interrupts.
#include <fcntl.h>
#include <stdlib.h>
#include <windows.h>

#include <csignal>
#include <cstdio>

#include "tw_internal.h"
#include "window/tw.h"

namespace {

void (*interruptHandler)(int) = nullptr;
// Windows has no hang-up signal; closing the console window is one, as closing a terminal is.
constexpr int kHangUp = 1;
// The handler runs on a thread of the system's: this ends the loop's wait.
HANDLE interruptEvent = nullptr;

void Interrupt(int signalNumber) {
    interruptHandler(signalNumber);
    SetEvent(interruptEvent);
}

// Windows ends the process once this returns from a close, log-off or shut-down event, and
// in any case 5 s after the event. Waiting here gives the main loop the time to close the
// device in order (at most 3 s); the process ends as soon as the loop returns from main.
constexpr DWORD kCloseGraceMs = 4500;

BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            Interrupt(SIGINT);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            Interrupt(kHangUp);
            Sleep(kCloseGraceMs);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void TwSetUpConsole() {
    // Files open in binary mode, as on Linux, not in the C library's text mode, which turns
    // CR LF into LF (a line end that types nothing) and ends a file at the first Ctrl+Z.
    _fmode = _O_BINARY;
    SetConsoleOutputCP(CP_UTF8);
    // Line buffering is full buffering in the Windows C library: without a buffer every line
    // reaches a pipe as it is printed.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}

void TwCatchConsoleInterrupts(void (*onInterrupt)(int)) {
    interruptHandler = onInterrupt;
    if (interruptEvent == nullptr) {
        interruptEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    }
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void* TwConsoleInterruptEvent() {
    return interruptEvent;
}
