// The serial port in polling mode over termios: raw bytes, reads that never wait, writes
// that hand over what the line takes (serial_port_common.cpp queues the rest).
#include "serial/serial_port.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "device_open.h"
#include "events/event_channel.h"
#include "line_speed.h"
#include "low_latency.h"
#include "serial/port_open_problem.h"
#include "serial/serial_events.h"
#include "serial_output.h"
#include "termios2_speed.h"
#include "uucp_lock.h"

struct SerialPort::Handle {
    int fd = -1;
    UucpLock lock;
    // What the device had before the open changed it; the close puts it back.
    SavedLineSettings lineFound;
    LatencySettingsFound latencyFound;
};

namespace {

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

void ApplyBitsPerByte(termios& settings, SerialDataBits choice) {
    if (choice == SerialDataBits::Seven || choice == SerialDataBits::Eight) {
        settings.c_cflag = (settings.c_cflag & ~static_cast<tcflag_t>(CSIZE)) |
                           (choice == SerialDataBits::Seven ? CS7 : CS8);
    }
}

void ApplyStopBits(termios& settings, SerialStopBits choice) {
    // Linux knows one or two stop bits; a UART gives one and a half when two are asked for
    // with five data bits, so "one and a half" is asked for as two.
    switch (choice) {
        case SerialStopBits::One:
            settings.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
            break;
        case SerialStopBits::OneAndAHalf:
        case SerialStopBits::Two:
            settings.c_cflag |= CSTOPB;
            break;
        case SerialStopBits::Keep:
            break;
    }
}

void ApplyParity(termios& settings, SerialParity choice) {
    const tcflag_t all = PARENB | PARODD | CMSPAR;
    tcflag_t bits = 0;
    switch (choice) {
        case SerialParity::None:
            bits = 0;
            break;
        case SerialParity::Even:
            bits = PARENB;
            break;
        case SerialParity::Odd:
            bits = PARENB | PARODD;
            break;
        case SerialParity::Mark:
            bits = PARENB | CMSPAR | PARODD;
            break;
        case SerialParity::Space:
            bits = PARENB | CMSPAR;
            break;
        case SerialParity::Keep:
            return;
    }
    settings.c_cflag = (settings.c_cflag & ~all) | bits;
}

void ApplyFlowControl(termios& settings, SerialFlowControl choice) {
    switch (choice) {
        case SerialFlowControl::None:
            settings.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
            settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
            break;
        case SerialFlowControl::CtsHandshake:
            settings.c_cflag |= CRTSCTS;
            break;
        case SerialFlowControl::XonXoff:
            settings.c_iflag |= IXON | IXOFF;
            break;
        case SerialFlowControl::Keep:
            break;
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

// Errors after which the device cannot be used any more: a hang-up (EIO), a device that went
// away (ENXIO, ENODEV) or a descriptor that is no longer valid.
bool IsDeviceGoneError(int error) {
    return error == EIO || error == ENXIO || error == ENODEV || error == EBADF || error == EPIPE;
}

}  // namespace

SerialPort::SerialPort() : output(std::make_unique<Output>()) {}

SerialPort::~SerialPort() {
    Close();
}

void SerialPort::Close() {
    if (handle) {
        // A tty's close waits (up to 30 s on many drivers) for its output to drain; a device
        // that takes nothing would hold the loop that long. What it has not taken is dropped.
        if (SystemOutputBacklog() > 0) {
            tcflush(handle->fd, TCOFLUSH);
        }
        // As serial terminals do, the device is left with the settings it had.
        RestoreLatency(handle->fd, devicePath, handle->latencyFound);
        RestoreLineSettings(handle->fd, handle->lineFound);
        handle->lock.Release();
        CloseDevice(handle->fd);
        handle.reset();
    }
    portNumber = -1;
    devicePath.clear();
    ForgetLineState();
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
    SaveLineSettings(fd, handle->lineFound);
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
    lineSpeed = GetLineSpeed(fd);
    EmitEvent<SerialEvent>(SpeedSet{lineSpeed});
    RequestLowLatency(fd, path, handle->latencyFound);

    StartPulse();
    return true;
}

void SerialPort::PerformPulseStep(int step) {
    static const struct {
        unsigned long request;
        int line;
    } kSteps[] = {
        {TIOCMBIC, TIOCM_DTR}, {TIOCMBIS, TIOCM_DTR}, {TIOCMBIC, TIOCM_RTS}, {TIOCMBIS, TIOCM_RTS}};
    int line = kSteps[step].line;
    ioctl(handle->fd, kSteps[step].request, &line);  // a pseudo-terminal refuses: fine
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

void SerialPort::HandOverQueued() {
    Output& out = *output;
    while (!out.queued.empty()) {
        const ssize_t took = write(handle->fd, out.queued.data(), out.queued.size());
        if (took > 0) {
            out.TookBytes(static_cast<size_t>(took), handedOver);
            continue;
        }
        if (took < 0 && errno == EINTR) {
            continue;
        }
        // EIO after a hang-up, ENXIO/ENODEV for a device that went away; EAGAIN: the line
        // takes no more for now.
        if (took < 0 && IsDeviceGoneError(errno)) {
            NoteFailure(std::string("write error (") + std::strerror(errno) + ")");
        }
        break;
    }
}

int64_t SerialPort::SystemOutputBacklog() {
    int queued = 0;
    return ioctl(handle->fd, TIOCOUTQ, &queued) == 0 ? queued : 0;
}
