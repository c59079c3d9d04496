/*
 * Opens a raw pseudo-terminal pair, and counts and times what arrives at a master end on a thread
 * of its own. The receiver only borrows the descriptor, so whoever owns it must keep it open until
 * the receiver is gone.
 */
#include "bench_line.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "bench_rig.h"

void UseFifoPriority(int priority) {
    sched_param parameter{};
    parameter.sched_priority = priority;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameter);  // where the system allows
}

bool Pty::Open() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        return false;
    }
    const char* name = ptsname(master);
    slave = name != nullptr ? open(name, O_RDWR | O_NOCTTY) : -1;
    termios mode{};
    if (slave < 0 || tcgetattr(slave, &mode) != 0) {
        return false;
    }
    cfmakeraw(&mode);
    return tcsetattr(slave, TCSANOW, &mode) == 0;
}

Pty::~Pty() {
    if (slave >= 0) {
        close(slave);
    }
    if (master >= 0) {
        close(master);
    }
}

Receiver::Receiver(int masterFd) : master(masterFd) {
    thread = std::thread([this] { Run(); });
}

Receiver::~Receiver() {
    done = true;
    thread.join();
}

void Receiver::Run() {
    UseFifoPriority(2);
    while (!done) {
        pollfd waiting{master, POLLIN, 0};
        char buffer[64];
        // The 20 ms limit lets the loop notice `done` when nothing arrives; otherwise the
        // destructor's join could wait forever.
        if (poll(&waiting, 1, 20) > 0 && read(master, buffer, sizeof buffer) > 0) {
            // Stored before the count goes up, so a caller that sees the new count reads this
            // arrival's time or a later one.
            lastArrival = MonotonicMs();
            ++count;
        }
    }
}
