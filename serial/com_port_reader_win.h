// The reader of an open COM port on Windows (serial/ only): a thread of its own that waits in
// ReadFile, so that the main loop can sleep until a byte comes. It hands the bytes over through
// a small locked buffer and sets an event the loop waits on; a failed read (a hang-up, an
// adapter pulled out) ends the thread and sets the event too. Everything else about the port
// stays on the loop's thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class ComPortReader {
  public:
    ComPortReader();
    ~ComPortReader();
    ComPortReader(const ComPortReader&) = delete;
    ComPortReader& operator=(const ComPortReader&) = delete;

    // Starts reading `port`, which must be open for overlapped I/O; false when no thread could
    // be made.
    bool Start(HANDLE port);
    // Ends the thread, its read cancelled, before the port is closed.
    void Stop();
    // Set while bytes wait to be taken or the reading has ended; taking the bytes clears it.
    HANDLE WakeEvent() const { return wake; }
    // The bytes that have come since the last call.
    std::vector<uint8_t> Take();
    // The system's error code of the read that failed and ended the thread; 0 while it reads.
    DWORD EndError();

  private:
    void Run();
    // One overlapped read of up to `count` bytes; false when it failed or the reader is told to
    // stop, `error` then says which (0 for the stop).
    bool ReadSome(uint8_t* bytes, DWORD count, DWORD& got, DWORD& error);
    void HandOver(const uint8_t* bytes, DWORD count);
    void End(DWORD error);

    HANDLE port = INVALID_HANDLE_VALUE;
    HANDLE wake = nullptr;  // manual reset: the loop's wait
    HANDLE stop = nullptr;  // manual reset: Stop
    HANDLE readDone = nullptr;
    std::mutex lock;
    std::vector<uint8_t> arrived;  // guarded by lock
    DWORD endError = 0;            // guarded by lock
    std::thread thread;
};
