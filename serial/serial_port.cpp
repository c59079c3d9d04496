// The serial port in polling mode over termios: raw bytes, reads that never wait, writes and
// flushes that give up after a bounded time.
#include "serial/serial_port.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "device_open.h"
#include "events/event_channel.h"
#include "line_speed.h"
#include "serial/port_open_problem.h"
#include "serial/serial_events.h"
#include "termios2_speed.h"
#include "uucp_lock.h"

struct SerialPort::Handle {
    int fd = -1;
    UucpLock lock;
};

namespace {

constexpr int64_t kWriteMsPerByte = 1000;
int controlLinePulseMs = 200;

// The write and flush bounds are real time: they guard against a device that stops, whatever
// clock the rest of the program runs on.
int64_t RealTimeMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SleepMs(int64_t milliseconds) {
    timespec rest{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

int DataBits(const termios& settings) {
    switch (settings.c_cflag & CSIZE) {
        case CS5:
            return 5;
        case CS6:
            return 6;
        case CS7:
            return 7;
        default:
            return 8;
    }
}

StopBitsSetting StopBits(const termios& settings) {
    return (settings.c_cflag & CSTOPB) ? StopBitsSetting::Two : StopBitsSetting::One;
}

ParitySetting Parity(const termios& settings) {
    const tcflag_t cflag = settings.c_cflag;
    if (!(cflag & PARENB)) {
        return ParitySetting::None;
    }
    if (cflag & CMSPAR) {
        return (cflag & PARODD) ? ParitySetting::Mark : ParitySetting::Space;
    }
    return (cflag & PARODD) ? ParitySetting::Odd : ParitySetting::Even;
}

void ApplyBitsPerByte(termios& settings, int choice) {
    if (choice == 1 || choice == 2) {
        settings.c_cflag =
            (settings.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | (choice == 1 ? CS7 : CS8);
    }
}

void ApplyStopBits(termios& settings, int choice) {
    // Linux knows one or two stop bits; a UART gives one and a half when two are asked for
    // with five data bits, so "one and a half" is asked for as two.
    if (choice == 1) {
        settings.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
    } else if (choice == 2 || choice == 3) {
        settings.c_cflag |= CSTOPB;
    }
}

void ApplyParity(termios& settings, int choice) {
    const tcflag_t all = PARENB | PARODD | CMSPAR;
    tcflag_t bits = 0;
    switch (choice) {
        case 1:
            bits = 0;
            break;
        case 2:
            bits = PARENB;
            break;
        case 3:
            bits = PARENB | PARODD;
            break;
        case 4:
            bits = PARENB | CMSPAR | PARODD;
            break;
        case 5:
            bits = PARENB | CMSPAR;
            break;
        default:
            return;
    }
    settings.c_cflag = (settings.c_cflag & ~all) | bits;
}

void ApplyFlowControl(termios& settings, int choice) {
    if (choice == 1) {
        settings.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
        settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    } else if (choice == 2) {
        settings.c_cflag |= CRTSCTS;
    } else if (choice == 3) {
        settings.c_iflag |= IXON | IXOFF;
    }
}

// Bytes pass unchanged: no echo, no line editing, no CR/LF or other translation, no signals,
// no software flow control (unless chosen afterwards); reads return at once.
void MakeRaw(termios& settings) {
    settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                               ICRNL | IXON | IXOFF | IXANY | IUCLC | IMAXBEL);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    settings.c_lflag &=
        ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
    settings.c_cflag |= CREAD | CLOCAL;
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
}

// A speed counts as taken when the driver kept it within the tolerance of a UART; drivers that
// cannot reach a speed write back the one they chose.
bool WriteSettings(int fd, const termios& settings, int speed) {
    if (tcsetattr(fd, TCSANOW, &settings) != 0 || !SetLineSpeed(fd, speed)) {
        return false;
    }
    const int actual = GetLineSpeed(fd);
    return actual > 0 &&
           std::abs(static_cast<int64_t>(actual) - speed) * 100 <= static_cast<int64_t>(speed) * 3;
}

void PulseModemLine(int fd, int request, int line) {
    ioctl(fd, request, &line);  // a pseudo-terminal has no modem lines and refuses: fine
    SleepMs(controlLinePulseMs);
}

// Errors after which the device cannot be used any more: a hang-up (EIO), a device that went
// away (ENXIO, ENODEV) or a descriptor that is no longer valid.
bool IsDeviceGoneError(int error) {
    return error == EIO || error == ENXIO || error == ENODEV || error == EBADF || error == EPIPE;
}

}  // namespace

void SetControlLinePulseMs(int milliseconds) {
    controlLinePulseMs = milliseconds;
}

SerialPort::SerialPort() = default;

SerialPort::~SerialPort() {
    Close();
}

void SerialPort::SetBaudRate(int rate) {
    baudRate = rate;
}

bool SerialPort::IsOpen() const {
    return handle != nullptr;
}

void SerialPort::Close() {
    if (handle) {
        handle->lock.Release();
        CloseDevice(handle->fd);
        handle.reset();
    }
    portNumber = -1;
    devicePath.clear();
    failure.clear();
}

void SerialPort::NoteFailure(const std::string& what) {
    if (failure.empty()) {
        failure = what;
    }
}

void SerialPort::NoteHangUp() {
    struct stat node {};
    const bool nodeGone =
        !devicePath.empty() && stat(devicePath.c_str(), &node) != 0 && errno == ENOENT;
    NoteFailure(nodeGone ? "it hung up and its device node is gone" : "it hung up");
}

intptr_t SerialPort::WaitHandle() const {
    return handle ? handle->fd : -1;
}

bool SerialPort::CheckLine() {
    if (!handle) {
        return false;
    }
    pollfd line{handle->fd, 0, 0};
    if (poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        NoteHangUp();
    }
    return !failure.empty();
}

bool SerialPort::Open(int number) {
    Close();
    const std::string path = PortDevicePath(number);
    if (path.empty()) {
        return false;
    }
    int error = 0;
    const int fd = OpenDeviceExclusive(path, error);
    RecordOpenProblem(number, fd < 0 ? ClassifyOpenFailure(path, error) : PortOpenProblem{});
    if (fd < 0) {
        return false;
    }
    handle = std::make_unique<Handle>();
    handle->fd = fd;
    portNumber = number;
    devicePath = path;
    // The lock file is taken once the device is ours (flock), and only then: a port we could not
    // open is never marked.
    if (!handle->lock.Acquire(path)) {
        Close();
        return false;
    }

    termios settings{};
    if (tcgetattr(fd, &settings) != 0) {
        Close();
        return false;
    }
    EmitEvent<SerialEvent>(
        PortDefaults{DataBits(settings), StopBits(settings), Parity(settings), GetLineSpeed(fd)});
    ApplyBitsPerByte(settings, bitsPerByte);
    ApplyStopBits(settings, stopBits);
    ApplyParity(settings, parity);
    MakeRaw(settings);
    ApplyFlowControl(settings, flowControl);

    ApplyLineSpeed(baudRate, [&](int speed) { return WriteSettings(fd, settings, speed); });
    EmitEvent<SerialEvent>(SpeedSet{GetLineSpeed(fd)});

    PulseModemLine(fd, TIOCMBIC, TIOCM_DTR);
    PulseModemLine(fd, TIOCMBIS, TIOCM_DTR);
    PulseModemLine(fd, TIOCMBIC, TIOCM_RTS);
    PulseModemLine(fd, TIOCMBIS, TIOCM_RTS);
    return true;
}

std::vector<uint8_t> SerialPort::Read() {
    std::vector<uint8_t> result;
    if (!handle) {
        return result;
    }
    uint8_t buffer[256];
    for (;;) {
        const ssize_t got = read(handle->fd, buffer, sizeof buffer);
        if (got > 0) {
            result.insert(result.end(), buffer, buffer + got);
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && IsDeviceGoneError(errno)) {
            NoteFailure(std::string("read error (") + std::strerror(errno) + ")");
        } else {
            // A hung-up line reads as nothing, like a quiet one; only the line tells them apart.
            CheckLine();
        }
        break;
    }
    return result;
}

int64_t SerialPort::Write(int64_t count, const uint8_t* bytes) {
    if (!handle || count <= 0 || bytes == nullptr) {
        return 0;
    }
    const int64_t deadline = RealTimeMs() + count * kWriteMsPerByte;
    int64_t written = 0;
    while (written < count) {
        const ssize_t took =
            write(handle->fd, bytes + written, static_cast<size_t>(count - written));
        if (took > 0) {
            written += took;
            continue;
        }
        if (took < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            // EIO after a hang-up, ENXIO/ENODEV for a device that went away
            if (IsDeviceGoneError(errno)) {
                NoteFailure(std::string("write error (") + std::strerror(errno) + ")");
            }
            break;
        }
        const int64_t remaining = deadline - RealTimeMs();
        if (remaining <= 0) {
            break;
        }
        pollfd waiting{handle->fd, POLLOUT, 0};
        const int ready = poll(&waiting, 1, static_cast<int>(std::min<int64_t>(remaining, 1000)));
        if (ready > 0 && (waiting.revents & (POLLERR | POLLHUP | POLLNVAL))) {
            NoteHangUp();
            break;
        }
    }
    return written;
}

void SerialPort::Flush() {
    if (!handle) {
        return;
    }
    // tcdrain could wait for ever on a stalled line; watch the output queue instead and give up
    // once it has not moved for a second.
    int queued = 0;
    if (ioctl(handle->fd, TIOCOUTQ, &queued) != 0 || queued <= 0) {
        return;
    }
    const int64_t deadline = RealTimeMs() + static_cast<int64_t>(queued) * kWriteMsPerByte;
    int64_t lastProgress = RealTimeMs();
    int last = queued;
    while (queued > 0) {
        SleepMs(1);
        if (ioctl(handle->fd, TIOCOUTQ, &queued) != 0) {
            return;
        }
        const int64_t now = RealTimeMs();
        if (queued < last) {
            last = queued;
            lastProgress = now;
        }
        if (now - lastProgress > kWriteMsPerByte || now > deadline) {
            return;
        }
    }
}
