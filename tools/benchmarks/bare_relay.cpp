// The floor of --headless's key latency: a process of its own that does only what the program
// must do for a key, and records its write the way the program does. It reads a keyboard's
// records (a FIFO standing in for the device), writes one key code command to the line for
// each press (as long as the program's: five bytes for a code device, a pulse train's length
// for a pulse device), and after each write notes the time and the bytes in a file, a line
// flushed at once, as FM77AV_SEND_TIMES makes the program do. Real-time scheduling where the
// system grants it, as the program asks for.
//   bare-relay KEYBOARD LINE SEND_TIMES [--pulse]
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "floor_process.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bare-relay KEYBOARD LINE SEND_TIMES [--pulse]\n");
        return 2;
    }
    const bool pulse = argc > 4 && std::strcmp(argv[4], "--pulse") == 0;
    sched_param priority{};
    priority.sched_priority = 1;
    sched_setscheduler(0, SCHED_FIFO, &priority);  // where it is granted, as the program
    const int keyboard = open(argv[1], O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int line = open(argv[2], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    FILE* times = std::fopen(argv[3], "w");
    if (keyboard < 0 || line < 0 || times == nullptr) {
        std::perror("bare-relay");
        return 1;
    }
    std::vector<unsigned char> command(pulse ? kPulseCommandBytes : kCodeCommandBytes, 0x55);
    command[0] = pulse ? 0x03 : 0x81;
    for (;;) {
        pollfd waiting{keyboard, POLLIN, 0};
        if (poll(&waiting, 1, -1) < 0) {
            continue;
        }
        input_event records[16];
        const ssize_t got = read(keyboard, records, sizeof records);
        if (got == 0) {
            return 0;  // the bench closed the keyboard
        }
        for (ssize_t i = 0; i < got / static_cast<ssize_t>(sizeof(input_event)); ++i) {
            if (records[i].type == EV_KEY && records[i].value == 1) {
                const ssize_t written = write(line, command.data(), command.size());
                std::fprintf(times, "%.4f %lld %02x\n", MonotonicMs(),
                             static_cast<long long>(written), command[0]);
                std::fflush(times);
            }
        }
    }
}
