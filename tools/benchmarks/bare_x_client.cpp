// The floor of the window's key latency: a bare X client, a process of its own, that does only
// what the program must do for a key. It opens a window ("bare client"), and for each key press
// the X server gives it writes one key code command to the line (as long as the program's: five
// bytes for a code device, a pulse train's length for a pulse device), then notes the time and
// the bytes in a file, a line flushed at once, as FM77AV_SEND_TIMES makes the program do.
// Real-time scheduling where the system grants it, as the program asks for. The display is
// $DISPLAY's; it runs until the display goes or it is killed.
//   bare-x-client LINE SEND_TIMES [--pulse]
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "floor_process.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bare-x-client LINE SEND_TIMES [--pulse]\n");
        return 2;
    }
    const bool pulse = argc > 3 && std::strcmp(argv[3], "--pulse") == 0;
    sched_param priority{};
    priority.sched_priority = 1;
    sched_setscheduler(0, SCHED_FIFO, &priority);  // where it is granted, as the program
    Display* display = XOpenDisplay(nullptr);
    const int line = open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    FILE* times = std::fopen(argv[2], "w");
    if (display == nullptr || line < 0 || times == nullptr) {
        std::fprintf(stderr, "bare-x-client: no display, line or file\n");
        return 1;
    }
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0);
    XStoreName(display, window, "bare client");
    // Releases too, as the program takes them: the X server sends it the same events.
    XSelectInput(display, window, KeyPressMask | KeyReleaseMask);
    XMapWindow(display, window);
    XFlush(display);
    std::vector<unsigned char> command(pulse ? kPulseCommandBytes : kCodeCommandBytes, 0x55);
    command[0] = pulse ? 0x03 : 0x81;
    for (;;) {
        pollfd waiting{ConnectionNumber(display), POLLIN, 0};
        if (poll(&waiting, 1, -1) < 0) {
            continue;
        }
        if ((waiting.revents & (POLLHUP | POLLERR)) != 0) {
            return 0;  // the display went
        }
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == KeyPress) {
                const ssize_t written = write(line, command.data(), command.size());
                std::fprintf(times, "%.4f %lld %02x\n", MonotonicMs(),
                             static_cast<long long>(written), command[0]);
                std::fflush(times);
            }
        }
    }
}
