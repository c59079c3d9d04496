// The serial port the transceiver hangs on, used in polling mode: reads never wait.
// Port numbers 1..31 stand for device paths (see SetPortCandidates).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The device paths that port numbers 1, 2, ... stand for, in that order. With an empty list the
// candidates are the system's serial devices (from /sys/class/tty). Call before
// EnumerateComPorts.
void SetPortCandidates(const std::vector<std::string>& devicePaths);
// A device named on the command line, as a path that still holds after the program has moved
// into its own directory: a relative path is taken from `startupDirectory`.
std::string DevicePathFromArgument(const std::string& argument,
                                   const std::string& startupDirectory);
// The device path of port number n, or an empty text when n stands for none.
std::string PortDevicePath(int portNumber);
// Tries each candidate once; returns the numbers of those that could be opened, ascending.
std::vector<int> EnumerateComPorts();
// Test seam: the wait after each step of the control-line pulse of Open (200 ms).
void SetControlLinePulseMs(int milliseconds);

class SerialPort {
  public:
    SerialPort();
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    void SetBaudRate(int rate);
    bool Open(int portNumber);
    void Close();
    bool IsOpen() const;
    std::vector<uint8_t> Read();
    int64_t Write(int64_t count, const uint8_t* bytes);
    void Flush();
    int PortNumber() const { return portNumber; }
    // The device path of the open port (empty while closed).
    const std::string& DevicePath() const { return devicePath; }
    // What made the open device unusable ("it hung up", "read error (...)", ...), or an empty
    // text while it is fine. Found by Read, Write, Flush and CheckLine; cleared by Open and
    // Close. A write that only runs out of time is no such failure.
    const std::string& Failure() const { return failure; }
    // Looks for a hang-up without reading anything; returns whether Failure() is set.
    bool CheckLine();
    // What a main loop waits on for this port's bytes and hang-up: the file descriptor (a
    // HANDLE where the system has those instead), or -1 while closed.
    intptr_t WaitHandle() const;

  private:
    void NoteFailure(const std::string& what);
    void NoteHangUp();

    struct Handle;
    std::unique_ptr<Handle> handle;
    int32_t portNumber = -1;
    int32_t baudRate = 0;
    int32_t bitsPerByte = 2;
    int32_t stopBits = 0;
    int32_t parity = 0;
    int32_t flowControl = 1;
    std::string devicePath;
    std::string failure;
};
