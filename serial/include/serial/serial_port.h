// The serial port the transceiver hangs on, used in polling mode: nothing here ever waits.
// Reads take what has arrived, writes hand over what the device takes and queue the rest, and
// the control-line pulse after opening runs on the program clock, stepped by Update.
// Port numbers 1..31 stand for device paths (see SetPortCandidates).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clock/loop_timer.h"
#include "serial/serial_settings.h"

// The device paths that port numbers 1, 2, ... stand for, in that order. With an empty list the
// candidates are the system's serial devices (from /sys/class/tty). Call before
// EnumerateComPorts.
void SetPortCandidates(const std::vector<std::string>& devicePaths);
// Lists the system's devices again when the candidates are the system's own (none were named),
// for a program waiting for an adapter to be plugged in; named candidates stay as they are.
// Port numbers may stand for other devices afterwards.
void RelistPortCandidates();
// The candidates were named (SetPortCandidates with a list), not the system's own.
bool PortCandidatesNamed();
// The system's own candidates as they are now, leaving the port numbers as they are.
std::vector<std::string> SystemPortCandidates();
// A device named on the command line, as a path that still holds after the program has moved
// into its own directory: a relative path is taken from `startupDirectory`.
std::string DevicePathFromArgument(const std::string& argument,
                                   const std::string& startupDirectory);
// The device path of port number n, or an empty text when n stands for none.
std::string PortDevicePath(int portNumber);
// The numbers of the candidates worth trying and listing, ascending: every candidate, except
// that of Windows' own COM1 to COM31 only the ports the system has.
std::vector<int> ListedPortNumbers();
// Tries each of those once; returns the numbers of those that could be opened, ascending.
std::vector<int> EnumerateComPorts();
// Test seam: the length of each step of the control-line pulse after opening (200 ms). With 0
// the pulse is over within Open.
void SetControlLinePulseMs(int milliseconds);

class SerialPort {
  public:
    SerialPort();
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    void SetBaudRate(int rate);
    void SetBitsPerByte(SerialDataBits choice) { bitsPerByte = choice; }
    void SetStopBits(SerialStopBits choice) { stopBits = choice; }
    void SetParity(SerialParity choice) { parity = choice; }
    void SetFlowControl(SerialFlowControl choice) { flowControl = choice; }

    // Opens and configures the port and begins the control-line pulse; true when the port is
    // open. Returns at once: the pulse's steps follow in Update, and IsOpening() holds until
    // the last one's wait is over.
    bool Open(int portNumber);
    // Closes the port at once; output the device has not taken yet is dropped.
    void Close();
    bool IsOpen() const;
    // The control-line pulse of the open is still running: the device is not ready for bytes.
    bool IsOpening() const;
    // One step, as often as the caller likes (once a frame): the pulse's steps that are due,
    // the queued output that the device now takes, and the write deadlines. What it waits for
    // by the clock (the next pulse step, the oldest packet's deadline) it keeps in LoopTimers.
    void Update();

    std::vector<uint8_t> Read();
    // Takes a packet: hands over what the device takes now and queues the rest, which Update
    // hands over as the device becomes writable. Returns the number of bytes taken: all of
    // them, or fewer when the port is closed, the device failed or stalled, or the queue
    // cannot hold them (kMaxQueuedOutputBytes), which counts as a stall.
    int64_t Write(int64_t count, const uint8_t* bytes);
    // Hands over what is queued as far as the device takes it. It never waits: each packet's
    // deadline bounds its way out (see HasStalled).
    void Flush();
    // Bytes taken by Write that the system has not been given yet.
    size_t QueuedOutputBytes() const;
    // Told of the bytes each time the system takes some, in order: the bytes as they really
    // went towards the device.
    using HandOverObserver = std::function<void(const uint8_t* bytes, size_t count)>;
    void SetHandOverObserver(HandOverObserver observer) { handedOver = std::move(observer); }

    int PortNumber() const { return portNumber; }
    // The device path of the open port (empty while closed).
    const std::string& DevicePath() const { return devicePath; }
    // What made the open device unusable ("it hung up", "read error (...)", "it stopped taking
    // bytes"), or an empty text while it is fine. Found by Read, Write, Update, Flush and
    // CheckLine; cleared by Open and Close.
    const std::string& Failure() const { return failure; }
    // The failure is a stall: a packet was not out of the system's buffers by its deadline (its
    // time on the wire plus kStallMarginMs), or the queue was full.
    bool HasStalled() const { return stalled; }
    // Looks for a hang-up without reading anything; returns whether Failure() is set.
    bool CheckLine();
    // What a main loop waits on for this port's bytes and hang-up: the file descriptor (a
    // HANDLE where the system has those instead), or -1 while closed.
    intptr_t WaitHandle() const;

    // How much output may wait here for the device, and how long past its time on the wire a
    // packet may take to leave the system's buffers before the device counts as stalled.
    static constexpr size_t kMaxQueuedOutputBytes = 4096;
    static constexpr int64_t kStallMarginMs = 250;

  private:
    struct Handle;
    struct Output;

    void NoteFailure(const std::string& what);
    void NoteHangUp();
    void NoteStall();
    // Platform parts: one control-line step, handing queued bytes to the system, and how many
    // bytes the system's own buffers still hold for the device.
    void PerformPulseStep(int step);
    void HandOverQueued();
    int64_t SystemOutputBacklog();
    // Shared parts over those (serial_port_common.cpp).
    void StartPulse();
    void AdvancePulse(int64_t now);
    void CheckWriteDeadlines(int64_t now);
    // The oldest packet's deadline, while one is on its way and the device has not failed.
    void KeepWriteDeadline();
    void ForgetOutput();
    // Back to what a closed port knows: no output, no pulse, no failure.
    void ForgetLineState();

    std::unique_ptr<Handle> handle;
    std::unique_ptr<Output> output;
    int32_t portNumber = -1;
    int32_t baudRate = 0;
    SerialDataBits bitsPerByte = SerialDataBits::Eight;
    SerialStopBits stopBits = SerialStopBits::Keep;
    SerialParity parity = SerialParity::Keep;
    SerialFlowControl flowControl = SerialFlowControl::None;
    // The speed the line got at the open: the measure of a packet's time on the wire.
    int32_t lineSpeed = 0;
    // The next step of the control-line pulse (0 to 3 the line changes, 4 the end of the last
    // wait, 5 no pulse running) and when it is due.
    int32_t pulseStep = 5;
    int64_t pulseStepTime = 0;
    int64_t pulseStepTicks = 0;
    LoopTimer pulseStepDue;
    // Just past the oldest packet's deadline ("past the deadline" is strict).
    LoopTimer writeDeadline;
    std::string devicePath;
    std::string failure;
    bool stalled = false;
    HandOverObserver handedOver;
};
