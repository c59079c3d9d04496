// The link fed arbitrary device behaviour through a real pseudo-terminal, on the driven clock.
// Each input is a script of one-byte operations (see Run); the reply bound and the link's
// own invariants are checked after every step, and the sanitizers watch the rest.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "irlink/ir_link.h"
#include "serial/serial_port.h"
#include "uucp_lock.h"

namespace {

struct Line {
    int master = -1;
    int slave = -1;  // held open so the line keeps its settings between inputs
    std::string path;
};

Line& TheLine() {
    static Line line = [] {
        Line made;
        made.master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        char name[128] = {};
        if (made.master < 0 || grantpt(made.master) != 0 || unlockpt(made.master) != 0 ||
            ptsname_r(made.master, name, sizeof name) != 0) {
            std::abort();
        }
        made.path = name;
        made.slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios settings{};
        if (made.slave < 0 || tcgetattr(made.slave, &settings) != 0) {
            std::abort();
        }
        cfmakeraw(&settings);
        tcsetattr(made.slave, TCSANOW, &settings);
        return made;
    }();
    return line;
}

int Waiting(int fd) {
    int count = 0;
    return ioctl(fd, FIONREAD, &count) == 0 ? count : 0;
}

// The device sends: the bytes are written and awaited on the link's side (bounded).
void DeviceSends(const Line& line, const uint8_t* bytes, size_t count) {
    const int before = Waiting(line.slave);
    if (before + static_cast<int>(count) > 3000) {
        return;  // the line's input buffer holds 4096 bytes
    }
    if (write(line.master, bytes, count) != static_cast<ssize_t>(count)) {
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (Waiting(line.slave) < before + static_cast<int>(count) &&
           std::chrono::steady_clock::now() < deadline) {
    }
}

// The device reads what the link wrote, so the line never fills up.
void DeviceDrains(const Line& line) {
    uint8_t buffer[4096];
    while (read(line.master, buffer, sizeof buffer) > 0) {
    }
}

void Check(const IrLink& link) {
    if (link.GetReceivedSize() > kMaxReceivedBytes) {
        std::fprintf(stderr, "reply buffer holds %llu bytes\n",
                     static_cast<unsigned long long>(link.GetReceivedSize()));
        std::abort();
    }
    if (link.IsDeviceGone() && link.GetState() != LinkState::DeviceIoError) {
        std::abort();
    }
}

const char* const kReplies[] = {"OK", "A277", "S77", "C", "V123", "S01"};

void Run(const uint8_t* data, size_t size) {
    const Line& line = TheLine();
    IrLink link;
    if (!link.Open(1)) {
        std::abort();
    }
    size_t i = 0;
    auto next = [&]() -> uint8_t { return i < size ? data[i++] : 0; };
    while (i < size) {
        switch (next() % 8) {
            case 0:  // time passes
                TwAdvanceDrivenClockMs(next());
                link.Update();
                break;
            case 1: {  // the device sends raw bytes
                const size_t count = std::min<size_t>(next() % 64 + 1, size - i);
                DeviceSends(line, data + i, count);
                i += count;
                break;
            }
            case 2: {  // a key code
                std::string pattern;
                for (int byte = 0; byte < 4; ++byte) {
                    const uint8_t bits = next();
                    for (int bit = 0; bit < 8 && pattern.size() < 30; ++bit) {
                        pattern.push_back((bits >> bit) & 1 ? '1' : '0');
                    }
                }
                if (link.CanTakeKeyCode()) {
                    link.SendKeyCode(pattern);
                }
                break;
            }
            case 3:
                link.RequestDisconnect();
                break;
            case 4:
                link.Update();
                break;
            case 5:  // past the start-up's waits
                TwAdvanceDrivenClockMs(301);
                link.Update();
                break;
            case 6: {  // a reply the device may give
                const std::string reply = kReplies[next() % std::size(kReplies)];
                DeviceSends(line, reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
                break;
            }
            default:
                DeviceDrains(line);
                break;
        }
        Check(link);
    }
    link.Close();
    DeviceDrains(line);
    tcflush(line.slave, TCIOFLUSH);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The link prints every step; the sanitizers' reports go to standard error.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        return 1;
    }
    SetControlLinePulseMs(0);
    SetUucpLockDirectories({});
    SetPortCandidates({TheLine().path});
    TwSetDrivenClock(1'000'000'000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Run(data, size);
    return 0;
}
