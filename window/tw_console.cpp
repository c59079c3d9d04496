// The console: line-buffered standard output, and Ctrl+C, SIGTERM and a hang-up as signals.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "tw_internal.h"
#include "window/tw.h"

namespace {

void (*interruptHandler)(int) = nullptr;
// A signal that arrives while the loop is between its check and its wait would otherwise wait
// for the next deadline: the handler also writes a byte here, which ends the wait.
int interruptPipe[2] = {-1, -1};

void OnSignal(int signalNumber) {
    const int savedErrno = errno;
    interruptHandler(signalNumber);
    if (interruptPipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(interruptPipe[1], &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

int TwConsoleInterruptFd() {
    return interruptPipe[0];
}

void TwSetUpConsole() {
    // The console is often a pipe: every line must arrive as it is printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
}

void TwCatchConsoleInterrupts(void (*onInterrupt)(int)) {
    interruptHandler = onInterrupt;
    if (interruptPipe[0] < 0 && pipe2(interruptPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        interruptPipe[0] = interruptPipe[1] = -1;  // signals still end a wait they land in
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Closing the terminal the desktop entry opens hangs up the console: quit the same way,
    // unless started with nohup, which asks for the hang-up to be ignored.
    if (std::signal(SIGHUP, OnSignal) == SIG_IGN) {
        std::signal(SIGHUP, SIG_IGN);
    }
    // A console piped into a program that ends (| head) must not end this one: a failed
    // console write is no reason to leave keys held at the FM77AV.
    std::signal(SIGPIPE, SIG_IGN);
}
