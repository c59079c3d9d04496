#include "com_port_reader_win.h"

namespace {

// A read waits for its first byte; then takes what else has arrived. Windows returns an
// overlapped read with what has come once the first byte is there (the time-outs that
// SerialPort sets), but Wine waits for the whole count, so the first read asks for one byte
// and the next for what the driver says it holds.
constexpr DWORD kMostAtOnce = 4096;

}  // namespace

ComPortReader::ComPortReader() {
    wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    readDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

ComPortReader::~ComPortReader() {
    Stop();
    for (HANDLE event : {wake, stop, readDone}) {
        if (event != nullptr) {
            CloseHandle(event);
        }
    }
}

bool ComPortReader::Start(HANDLE openPort) {
    Stop();
    if (wake == nullptr || stop == nullptr || readDone == nullptr) {
        return false;
    }
    port = openPort;
    ResetEvent(stop);
    ResetEvent(wake);
    {
        std::lock_guard<std::mutex> guard(lock);
        arrived.clear();
        endError = 0;
    }
    thread = std::thread([this] { Run(); });
    return true;
}

void ComPortReader::Stop() {
    if (thread.joinable()) {
        SetEvent(stop);
        thread.join();
    }
    port = INVALID_HANDLE_VALUE;
}

std::vector<uint8_t> ComPortReader::Take() {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<uint8_t> bytes;
    bytes.swap(arrived);
    // An ended reader keeps waking the loop, which then finds the error.
    if (endError == 0) {
        ResetEvent(wake);
    }
    return bytes;
}

DWORD ComPortReader::EndError() {
    std::lock_guard<std::mutex> guard(lock);
    return endError;
}

bool ComPortReader::ReadSome(uint8_t* bytes, DWORD count, DWORD& got, DWORD& error) {
    got = 0;
    error = 0;
    OVERLAPPED read{};
    read.hEvent = readDone;
    ResetEvent(readDone);
    if (!ReadFile(port, bytes, count, nullptr, &read) && GetLastError() != ERROR_IO_PENDING) {
        error = GetLastError();
        return false;
    }
    const HANDLE waits[] = {readDone, stop};
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
        CancelIoEx(port, &read);
        GetOverlappedResult(port, &read, &got, TRUE);
        return false;  // told to stop: what the cancelled read still got is dropped
    }
    if (!GetOverlappedResult(port, &read, &got, FALSE)) {
        error = GetLastError();
        return false;
    }
    return true;
}

void ComPortReader::Run() {
    std::vector<uint8_t> buffer(kMostAtOnce);
    for (;;) {
        DWORD got = 0;
        DWORD error = 0;
        if (!ReadSome(buffer.data(), 1, got, error)) {
            if (error != 0) {
                End(error);
            }
            return;
        }
        if (got == 0) {
            continue;  // the read's total time-out: nothing came
        }
        DWORD total = got;
        DWORD errors = 0;
        COMSTAT status{};
        if (ClearCommError(port, &errors, &status) && status.cbInQue > 0) {
            const DWORD more = status.cbInQue < kMostAtOnce - 1 ? status.cbInQue : kMostAtOnce - 1;
            if (!ReadSome(buffer.data() + 1, more, got, error)) {
                HandOver(buffer.data(), total);
                if (error != 0) {
                    End(error);
                }
                return;
            }
            total += got;
        }
        HandOver(buffer.data(), total);
    }
}

void ComPortReader::HandOver(const uint8_t* bytes, DWORD count) {
    std::lock_guard<std::mutex> guard(lock);
    arrived.insert(arrived.end(), bytes, bytes + count);
    SetEvent(wake);
}

void ComPortReader::End(DWORD error) {
    std::lock_guard<std::mutex> guard(lock);
    endError = error;
    SetEvent(wake);
}
