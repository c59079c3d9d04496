// The serial port on Windows: a COM port through the Win32 serial API, opened for overlapped
// I/O, as Windows lets one thread write a handle while another waits in a read of it only then.
// A reader thread waits for the device's bytes (com_port_reader_win.cpp); writes hand over
// within about a millisecond what the driver takes (serial_port_common.cpp queues the rest).
#include "serial_port_win.h"

#include <windows.h>

#include <algorithm>

#include "com_port_reader_win.h"
#include "events/event_channel.h"
#include "ftdi_latency_win.h"
#include "line_speed.h"
#include "serial/port_open_problem.h"
#include "serial/serial_events.h"
#include "serial/serial_port.h"
#include "serial_output.h"
#include "system_error_text.h"

struct SerialPort::Handle {
    HANDLE port = INVALID_HANDLE_VALUE;
    HANDLE writeDone = nullptr;
    ComPortReader reader;
    bool noModemLinesSaid = false;
    // The settings and time-outs the port had before the open; the close puts them back.
    DCB blockFound{};
    COMMTIMEOUTS timeoutsFound{};
    bool found = false;
    ~Handle() {
        if (writeDone != nullptr) {
            CloseHandle(writeDone);
        }
    }
};

namespace {

// A write cannot be told to return at once; this is the shortest total time-out there is, so
// a write gives back within about a millisecond what the driver took. Wine ignores it on
// overlapped writes, so the wait for a write is bounded here as well, and a write still going
// then is cancelled (what it wrote so far counts).
constexpr DWORD kWriteTimeOutMs = 1;
constexpr DWORD kWriteWaitMs = 2;
constexpr DWORD kQueueBytes = 4096;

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

void ApplyBitsPerByte(DCB& block, SerialDataBits choice) {
    if (choice == SerialDataBits::Seven || choice == SerialDataBits::Eight) {
        block.ByteSize = choice == SerialDataBits::Seven ? 7 : 8;
    }
}

void ApplyStopBits(DCB& block, SerialStopBits choice) {
    switch (choice) {
        case SerialStopBits::One:
            block.StopBits = ONESTOPBIT;
            break;
        case SerialStopBits::OneAndAHalf:
            block.StopBits = ONE5STOPBITS;
            break;
        case SerialStopBits::Two:
            block.StopBits = TWOSTOPBITS;
            break;
        case SerialStopBits::Keep:
            break;
    }
}

void ApplyParity(DCB& block, SerialParity choice) {
    BYTE value = NOPARITY;
    switch (choice) {
        case SerialParity::None:
            value = NOPARITY;
            break;
        case SerialParity::Even:
            value = EVENPARITY;
            break;
        case SerialParity::Odd:
            value = ODDPARITY;
            break;
        case SerialParity::Mark:
            value = MARKPARITY;
            break;
        case SerialParity::Space:
            value = SPACEPARITY;
            break;
        case SerialParity::Keep:
            return;
    }
    block.Parity = value;
    block.fParity = choice == SerialParity::None ? FALSE : TRUE;
}

void ApplyFlowControl(DCB& block, SerialFlowControl choice) {
    switch (choice) {
        case SerialFlowControl::None:
            block.fOutxCtsFlow = FALSE;
            block.fOutX = FALSE;
            block.fInX = FALSE;
            block.fDtrControl = DTR_CONTROL_ENABLE;
            block.fRtsControl = RTS_CONTROL_ENABLE;
            break;
        case SerialFlowControl::CtsHandshake:
            block.fOutxCtsFlow = TRUE;
            block.fDtrControl = DTR_CONTROL_ENABLE;
            block.fRtsControl = RTS_CONTROL_ENABLE;
            break;
        case SerialFlowControl::XonXoff:
            block.fOutX = TRUE;
            block.fInX = TRUE;
            break;
        case SerialFlowControl::Keep:
            break;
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

// One write, which hands over `took` bytes; false when it failed for another reason than that
// the device takes no more for now.
bool WriteOnce(HANDLE port, HANDLE done, const uint8_t* bytes, DWORD count, DWORD& took,
               DWORD& error) {
    took = 0;
    OVERLAPPED write{};
    write.hEvent = done;
    ResetEvent(done);
    if (!WriteFile(port, bytes, count, nullptr, &write)) {
        error = GetLastError();
        if (error != ERROR_IO_PENDING) {
            return false;
        }
        if (WaitForSingleObject(done, kWriteWaitMs) != WAIT_OBJECT_0) {
            CancelIoEx(port, &write);
        }
    }
    error = GetOverlappedResult(port, &write, &took, TRUE) ? 0 : GetLastError();
    // Windows reports a write time-out as a success with fewer bytes; some drivers (and Wine)
    // as a failure with a time-out code, which means the same, as does our own cancel.
    return error == 0 || error == ERROR_TIMEOUT || error == WAIT_TIMEOUT ||
           error == ERROR_SEM_TIMEOUT || error == ERROR_OPERATION_ABORTED;
}

// A pseudo-terminal's far end closing (under Wine) reads as a broken pipe, an adapter pulled
// out as an aborted or failed operation: either way the device has gone.
std::string ReadEndFailure(DWORD error) {
    switch (error) {
        case ERROR_BROKEN_PIPE:
        case ERROR_OPERATION_ABORTED:
        case ERROR_DEVICE_REMOVED:
        case ERROR_BAD_COMMAND:
        case ERROR_GEN_FAILURE:
        case ERROR_ACCESS_DENIED:
            return "it went away";
        default:
            return "read error (" + SystemErrorText(static_cast<int>(error)) + ")";
    }
}

}  // namespace

SerialPort::SerialPort() : output(std::make_unique<Output>()) {}

SerialPort::~SerialPort() {
    Close();
}

void SerialPort::Close() {
    if (handle) {
        handle->reader.Stop();
        // What the device has not taken is dropped, so that closing never waits for it.
        PurgeComm(handle->port, PURGE_TXABORT | PURGE_TXCLEAR);
        // As serial terminals do, the port is left with the settings it had; a port that went
        // away refuses, which is no error.
        if (handle->found) {
            SetCommState(handle->port, &handle->blockFound);
            SetCommTimeouts(handle->port, &handle->timeoutsFound);
        }
        CloseHandle(handle->port);
        handle.reset();
    }
    portNumber = -1;
    devicePath.clear();
    ForgetLineState();
}

void SerialPort::NoteHangUp() {
    NoteFailure("it went away");
}

// The reader's event: bytes to take, or the end of the reading.
intptr_t SerialPort::WaitHandle() const {
    return handle ? reinterpret_cast<intptr_t>(handle->reader.WakeEvent()) : -1;
}

bool SerialPort::CheckLine() {
    if (!handle) {
        return false;
    }
    // A port whose adapter was unplugged refuses even to report its errors.
    DWORD errors = 0;
    COMSTAT status{};
    if (const DWORD error = handle->reader.EndError(); error != 0) {
        NoteFailure(ReadEndFailure(error));
    } else if (!ClearCommError(handle->port, &errors, &status)) {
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
    const HANDLE port = OpenComPortExclusive(name, error, FILE_FLAG_OVERLAPPED);
    RecordOpenProblem(number, port == INVALID_HANDLE_VALUE
                                  ? ClassifyOpenFailure(name, static_cast<int>(error))
                                  : PortOpenProblem{});
    if (port == INVALID_HANDLE_VALUE) {
        return false;
    }
    handle = std::make_unique<Handle>();
    handle->port = port;
    handle->writeDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    portNumber = number;
    devicePath = name;

    DCB block{};
    block.DCBlength = sizeof block;
    if (!GetCommState(port, &block) || handle->writeDone == nullptr) {
        Close();
        return false;
    }
    handle->blockFound = block;
    handle->found = GetCommTimeouts(port, &handle->timeoutsFound) != 0;
    SetupComm(port, kQueueBytes, kQueueBytes);
    // Reads wait until they have what they asked for (the reader asks for what is there);
    // writes give up after a millisecond.
    COMMTIMEOUTS timeouts{0, 0, 0, 0, kWriteTimeOutMs};
    SetCommTimeouts(port, &timeouts);
    PurgeComm(port, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
    if (!handle->reader.Start(port)) {
        Close();
        return false;
    }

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
    lineSpeed = CurrentSpeed(port);
    EmitEvent<SerialEvent>(SpeedSet{lineSpeed});
    TellFtdiLatency(name);

    StartPulse();
    return true;
}

// A pseudo-terminal that Wine maps as a COM port has no modem lines and refuses them; the
// open goes on, and the waits stay, so an open takes the same time everywhere.
void SerialPort::PerformPulseStep(int step) {
    static const DWORD kSteps[] = {CLRDTR, SETDTR, CLRRTS, SETRTS};
    if (!EscapeCommFunction(handle->port, kSteps[step]) && GetLastError() == ERROR_NOT_SUPPORTED &&
        !handle->noModemLinesSaid) {
        EmitEvent<SerialEvent>(NoModemLines{devicePath});
        handle->noModemLinesSaid = true;
    }
}

std::vector<uint8_t> SerialPort::Read() {
    if (!handle) {
        return {};
    }
    std::vector<uint8_t> result = handle->reader.Take();
    if (const DWORD error = handle->reader.EndError(); error != 0) {
        NoteFailure(ReadEndFailure(error));
    }
    return result;
}

void SerialPort::HandOverQueued() {
    Output& out = *output;
    while (!out.queued.empty()) {
        const DWORD chunk = static_cast<DWORD>(out.queued.size());
        DWORD took = 0;
        DWORD error = 0;
        const bool written =
            WriteOnce(handle->port, handle->writeDone, out.queued.data(), chunk, took, error);
        if (took > 0) {
            out.TookBytes(took, handedOver);
        }
        if (!written) {
            NoteFailure("write error (" + SystemErrorText(static_cast<int>(error)) + ")");
            break;
        }
        if (took < chunk) {
            break;  // the time-out struck: the device takes no more for now
        }
    }
}

int64_t SerialPort::SystemOutputBacklog() {
    DWORD errors = 0;
    COMSTAT status{};
    return ClearCommError(handle->port, &errors, &status) ? static_cast<int64_t>(status.cbOutQue)
                                                          : 0;
}
