// The serial port on Windows: a COM port in polling mode through the Win32 serial API. Only
// synchronous I/O: the time-outs make reads return at once and bound writes, and Wine, which
// the tests run under, ignores the time-outs on overlapped reads.
#include "serial_port_win.h"

#include <windows.h>

#include <algorithm>

#include "events/event_channel.h"
#include "line_speed.h"
#include "serial/port_open_problem.h"
#include "serial/serial_events.h"
#include "serial/serial_port.h"
#include "system_error_text.h"

struct SerialPort::Handle {
    HANDLE port = INVALID_HANDLE_VALUE;
};

namespace {

constexpr DWORD kWriteMsPerByte = 1000;
constexpr DWORD kQueueBytes = 4096;
constexpr DWORD kPulseStepMs = 200;

StopBitsSetting StopBits(const DCB& block) {
    switch (block.StopBits) {
        case ONESTOPBIT:
            return StopBitsSetting::One;
        case ONE5STOPBITS:
            return StopBitsSetting::OneAndHalf;
        case TWOSTOPBITS:
            return StopBitsSetting::Two;
        default:
            return StopBitsSetting::Unknown;
    }
}

ParitySetting Parity(const DCB& block) {
    switch (block.Parity) {
        case NOPARITY:
            return ParitySetting::None;
        case ODDPARITY:
            return ParitySetting::Odd;
        case EVENPARITY:
            return ParitySetting::Even;
        case MARKPARITY:
            return ParitySetting::Mark;
        case SPACEPARITY:
            return ParitySetting::Space;
        default:
            return ParitySetting::Unknown;
    }
}

void ApplyBitsPerByte(DCB& block, int choice) {
    if (choice == 1 || choice == 2) {
        block.ByteSize = choice == 1 ? 7 : 8;
    }
}

void ApplyStopBits(DCB& block, int choice) {
    static const BYTE kValues[] = {ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS};
    if (choice >= 1 && choice <= 3) {
        block.StopBits = kValues[choice - 1];
    }
}

void ApplyParity(DCB& block, int choice) {
    static const BYTE kValues[] = {NOPARITY, EVENPARITY, ODDPARITY, MARKPARITY, SPACEPARITY};
    if (choice >= 1 && choice <= 5) {
        block.Parity = kValues[choice - 1];
        block.fParity = choice == 1 ? FALSE : TRUE;
    }
}

void ApplyFlowControl(DCB& block, int choice) {
    if (choice == 1) {
        block.fOutxCtsFlow = FALSE;
        block.fOutX = FALSE;
        block.fInX = FALSE;
        block.fDtrControl = DTR_CONTROL_ENABLE;
        block.fRtsControl = RTS_CONTROL_ENABLE;
    } else if (choice == 2) {
        block.fOutxCtsFlow = TRUE;
        block.fDtrControl = DTR_CONTROL_ENABLE;
        block.fRtsControl = RTS_CONTROL_ENABLE;
    } else if (choice == 3) {
        block.fOutX = TRUE;
        block.fInX = TRUE;
    }
}

// Bytes pass unchanged: no null stripping, no error character, no input gated by DSR, and no
// error that stops all further reads until it is cleared.
void MakeRaw(DCB& block) {
    block.fBinary = TRUE;
    block.fNull = FALSE;
    block.fErrorChar = FALSE;
    block.fDsrSensitivity = FALSE;
    block.fAbortOnError = FALSE;
}

bool WriteSpeed(HANDLE port, DCB& block, int speed) {
    block.BaudRate = static_cast<DWORD>(speed);
    return SetCommState(port, &block) != FALSE;
}

int CurrentSpeed(HANDLE port) {
    DCB block{};
    block.DCBlength = sizeof block;
    return GetCommState(port, &block) ? static_cast<int>(block.BaudRate) : -1;
}

// A pseudo-terminal that Wine maps as a COM port has no modem lines and refuses them; the
// open goes on, and the waits stay, so an open takes the same time everywhere.
void PulseModemLines(HANDLE port, const std::string& name) {
    bool refusalSaid = false;
    for (const DWORD step : {CLRDTR, SETDTR, CLRRTS, SETRTS}) {
        if (!EscapeCommFunction(port, step) && GetLastError() == ERROR_NOT_SUPPORTED &&
            !refusalSaid) {
            EmitEvent<SerialEvent>(NoModemLines{name});
            refusalSaid = true;
        }
        Sleep(kPulseStepMs);
    }
}

}  // namespace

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
        CloseHandle(handle->port);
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
    NoteFailure("it went away");
}

// The port is opened for plain reads, which give the loop no event to wait on: the wait
// polls it instead (see tw_wait_win.cpp).
intptr_t SerialPort::WaitHandle() const {
    return -1;
}

bool SerialPort::CheckLine() {
    if (!handle) {
        return false;
    }
    // A port whose adapter was unplugged refuses even to report its errors.
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(handle->port, &errors, &status)) {
        NoteHangUp();
    }
    return !failure.empty();
}

bool SerialPort::Open(int number) {
    Close();
    const std::string name = PortDevicePath(number);
    if (name.empty()) {
        return false;
    }
    DWORD error = 0;
    const HANDLE port = OpenComPortExclusive(name, error);
    RecordOpenProblem(number, port == INVALID_HANDLE_VALUE
                                  ? ClassifyOpenFailure(name, static_cast<int>(error))
                                  : PortOpenProblem{});
    if (port == INVALID_HANDLE_VALUE) {
        return false;
    }
    handle = std::make_unique<Handle>();
    handle->port = port;
    portNumber = number;
    devicePath = name;

    DCB block{};
    block.DCBlength = sizeof block;
    if (!GetCommState(port, &block)) {
        Close();
        return false;
    }
    SetupComm(port, kQueueBytes, kQueueBytes);
    // Reads take what has arrived and return at once; a write of k bytes gives up after k s.
    COMMTIMEOUTS timeouts{MAXDWORD, 0, 0, kWriteMsPerByte, 0};
    SetCommTimeouts(port, &timeouts);
    PurgeComm(port, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);

    EmitEvent<SerialEvent>(PortDefaults{static_cast<int32_t>(block.ByteSize), StopBits(block),
                                        Parity(block), static_cast<int32_t>(block.BaudRate)});
    ApplyBitsPerByte(block, bitsPerByte);
    ApplyStopBits(block, stopBits);
    ApplyParity(block, parity);
    MakeRaw(block);
    ApplyFlowControl(block, flowControl);

    // A speed counts as taken when SetCommState accepts it; drivers may read back another
    // (Wine reads back 38400 for speeds a pseudo-terminal cannot name).
    ApplyLineSpeed(baudRate, [&](int speed) { return WriteSpeed(port, block, speed); });
    EmitEvent<SerialEvent>(SpeedSet{CurrentSpeed(port)});

    PulseModemLines(port, name);
    return true;
}

std::vector<uint8_t> SerialPort::Read() {
    std::vector<uint8_t> result;
    if (!handle) {
        return result;
    }
    uint8_t buffer[256];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(handle->port, buffer, sizeof buffer, &got, nullptr)) {
            NoteFailure("read error (" + SystemErrorText(static_cast<int>(GetLastError())) + ")");
            break;
        }
        if (got == 0) {
            break;  // nothing waiting
        }
        result.insert(result.end(), buffer, buffer + got);
    }
    return result;
}

int64_t SerialPort::Write(int64_t count, const uint8_t* bytes) {
    if (!handle || count <= 0 || bytes == nullptr) {
        return 0;
    }
    // One write per call, as the time-out is counted per write; more than 4 GiB never comes.
    int64_t written = 0;
    while (written < count) {
        const DWORD chunk = static_cast<DWORD>(std::min<int64_t>(count - written, 1 << 20));
        DWORD took = 0;
        if (!WriteFile(handle->port, bytes + written, chunk, &took, nullptr)) {
            written += took;
            NoteFailure("write error (" + SystemErrorText(static_cast<int>(GetLastError())) + ")");
            break;
        }
        written += took;
        if (took < chunk) {
            break;  // the write time-out struck
        }
    }
    return written;
}

void SerialPort::Flush() {
    if (handle) {
        FlushFileBuffers(handle->port);
    }
}
