/*
 * Opens both ends of a pseudo-terminal in non-blocking mode and moves bytes through it against
 * real-time deadlines. Bytes written to the master turn up at the slave after a delay, so Write
 * and WaitForSlaveInput ask the slave's descriptor how much is unread, while Read and WriteNoWait
 * work on the master alone. The code under test opens the same slave, and both descriptors share
 * one input queue: what that code reads disappears from the count seen here.
 */
#include "support/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "support/wait_until.h"

namespace {

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int Pending(int fd) {
    int count = 0;
    // A failed query counts as nothing waiting.
    return ioctl(fd, FIONREAD, &count) == 0 ? count : 0;
}

}  // namespace

PseudoTerminal::PseudoTerminal(bool raw) {
    masterFd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (masterFd < 0) {
        return;
    }
    char name[128] = {};
    if (grantpt(masterFd) != 0 || unlockpt(masterFd) != 0 ||
        ptsname_r(masterFd, name, sizeof name) != 0) {
        // After a failed step both descriptors are closed, so IsOpen() tells whether the whole
        // set-up worked.
        CloseMaster();
        return;
    }
    slavePath = name;
    slaveFd = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios settings{};
    if (slaveFd < 0 || tcgetattr(slaveFd, &settings) != 0) {
        CloseMaster();
        return;
    }
    if (raw) {
        cfmakeraw(&settings);
        tcsetattr(slaveFd, TCSANOW, &settings);
    }
}

PseudoTerminal::~PseudoTerminal() {
    CloseMaster();
}

bool PseudoTerminal::Write(const std::vector<uint8_t>& bytes) {
    if (masterFd < 0) {
        return false;
    }
    // Bytes still unread from earlier count too: with 3 waiting and 5 to write, the wait below
    // ends at 8. Nothing may read the slave meanwhile, or the total may not be reached.
    const int before = Pending(slaveFd);
    const int64_t deadline = NowMs() + 2000;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t took = write(masterFd, bytes.data() + done, bytes.size() - done);
        if (took > 0) {
            done += static_cast<size_t>(took);
        } else if (took < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        } else if (NowMs() > deadline) {
            return false;
        } else {
            pollfd waiting{masterFd, POLLOUT, 0};
            // A short poll, so that the deadline is looked at again about every 10 ms.
            poll(&waiting, 1, 10);
        }
    }
    // The kernel hands the bytes over to the slave's side asynchronously, and says so only
    // when the first of them arrives.
    const int64_t remaining = deadline - NowMs();
    return remaining > 0 &&
           WaitUntil([&] { return Pending(slaveFd) >= before + static_cast<int>(bytes.size()); },
                     static_cast<int>(remaining), 1);
}

bool PseudoTerminal::WaitForSlaveInput(size_t bytes, int timeoutMs) {
    // A request for 10000 bytes waits for 4095, since the unread count would not reach the full
    // number.
    const int target = static_cast<int>(std::min(bytes, kLineInputCapacity));
    return slaveFd >= 0 && WaitUntil([&] { return Pending(slaveFd) >= target; }, timeoutMs, 1);
}

bool PseudoTerminal::WriteNoWait(const std::vector<uint8_t>& bytes) {
    // The master takes more once the kernel has moved earlier bytes on; wait for that only.
    const int64_t deadline = NowMs() + 2000;
    size_t done = 0;
    while (masterFd >= 0 && done < bytes.size()) {
        const ssize_t took = write(masterFd, bytes.data() + done, bytes.size() - done);
        if (took > 0) {
            done += static_cast<size_t>(took);
        } else if ((took < 0 && errno != EAGAIN && errno != EINTR) || NowMs() > deadline) {
            return false;
        } else {
            pollfd waiting{masterFd, POLLOUT, 0};
            poll(&waiting, 1, 10);
        }
    }
    // An empty write succeeds on an open line and fails on a closed one.
    return masterFd >= 0;
}

bool PseudoTerminal::Write(const std::string& text) {
    return Write(std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> PseudoTerminal::Read(size_t atLeast, int timeoutMs) {
    std::vector<uint8_t> result;
    if (masterFd < 0) {
        return result;
    }
    const int64_t deadline = NowMs() + timeoutMs;
    uint8_t buffer[4096];
    for (;;) {
        const ssize_t got = read(masterFd, buffer, sizeof buffer);
        // The master is drained before the size or the time is checked, so the result can be
        // longer than `atLeast`, and with `atLeast` 0 the call takes what is there without
        // waiting.
        if (got > 0) {
            result.insert(result.end(), buffer, buffer + got);
            continue;
        }
        const int64_t remaining = deadline - NowMs();
        if (result.size() >= atLeast || remaining <= 0) {
            break;
        }
        pollfd waiting{masterFd, POLLIN, 0};
        poll(&waiting, 1, static_cast<int>(remaining));
    }
    return result;
}

void PseudoTerminal::FillSlaveOutput() {
    if (slaveFd < 0) {
        return;
    }
    // The kernel moves the bytes on towards the master's unread input in the background, and
    // frees the room they took a while later, telling no one (poll does not): the line is full
    // once a byte has found no room for 20 ms.
    const std::vector<uint8_t> chunk(4096, 0x55);
    const int64_t deadline = NowMs() + 5000;
    // Big chunks do the bulk, then a single byte probes for room freed late; if it gets in, the
    // filling starts over. The slave must be non-blocking here, or the write to a full line would
    // hang.
    do {
        while (write(slaveFd, chunk.data(), chunk.size()) > 0) {
        }
    } while (WaitUntil([&] { return write(slaveFd, chunk.data(), 1) > 0; }, 20, 1) &&
             NowMs() <= deadline);
}

// Closes the slave's descriptor as well. Setting both to -1 makes a second call harmless, as when
// the destructor follows an explicit hang-up.
void PseudoTerminal::CloseMaster() {
    if (masterFd >= 0) {
        close(masterFd);
        masterFd = -1;
    }
    if (slaveFd >= 0) {
        close(slaveFd);
        slaveFd = -1;
    }
}
