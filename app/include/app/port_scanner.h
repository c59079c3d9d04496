// Finding the transceiver: the ports found at start, the one in use, and the scan that connects
// to the highest port and, until one reaches Ready, moves down the list each time the device
// fails or the port cannot be opened.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_events.h"
#include "clock/loop_timer.h"
#include "irlink/ir_link.h"
#include "serial/port_open_problem.h"
#include "serial/serial_device_watch.h"

class PortScanner {
  public:
    // `resetEmulation` runs before each connection is opened, so that every connection starts
    // from a fresh emulation; `connectionFailed` runs when the port could not be opened.
    PortScanner(IrLink& link, std::function<void()> resetEmulation,
                std::function<void()> connectionFailed);

    // Lists the ports and connects to the highest one, or reports that there is none; named
    // devices that are not there are then waited for (looked for once a second, as serial
    // terminals do) and used when one appears.
    void Start();
    // Closes the link and opens `port` on a fresh emulation.
    void Connect(int port);
    // One step of the scan, once a frame: on to the next lower port when the current one failed;
    // the scan ends on Ready or at the lowest port. A device that was lost (hung up, unplugged)
    // is watched for: once its path, or one of its /dev/serial/by-id names, is there again after
    // it was gone, it is connected again.
    void ScanNextPort();
    // Whether the next ScanNextPort has a step to take (the current port failed).
    bool WantsTurn() const;
    // The user chose a port: the scan ends and that port is connected. A port the scan did
    // not find (a stale web page's, say) is refused: only those are offered.
    void ChoosePort(int port);

    // For the programs that run until asked to end (the window, --headless): whenever no
    // transceiver is connected, it is looked for again. With no usable adapter the system's
    // devices are listed again on each notice of the watch and at a slow rescan; a port in use
    // by another program is tried again every kRetryBusyEveryMs; a new device is scanned as at
    // start. Call before Start.
    void KeepLooking() { keepLooking = true; }
    // Notices of devices plugged in (the system's own watch, opened when first needed, unless
    // one is given here: the tests' fake).
    void SetDeviceWatch(std::unique_ptr<SerialDeviceWatch> deviceWatch) {
        watch = std::move(deviceWatch);
    }
    // What the program waits for while it keeps looking.
    enum class Waiting { Nothing, ForAdapter, ForFreePort };
    Waiting WaitingFor() const { return waiting; }
    // The port found in use while waiting ForFreePort, with its holder where it was seen.
    const PortOpenProblem& BusyPort() const { return busyPort; }
    // WaitingFor() in words (kWaitingForAdapter, WaitingForFreePortText); empty for Nothing.
    std::string WaitingText() const;
    // What the loop waits on for the watch's notices while looking, or -1.
    intptr_t WaitHandle() const;

    static constexpr int64_t kRetryBusyEveryMs = 3000;

    const std::vector<int>& FoundPorts() const { return foundPorts; }
    int CurrentPort() const { return currentPort; }
    bool Scanning() const { return autoScan; }
    // Why there is no connection where the serial port says why: no port could be opened (the
    // reason of the highest candidate, the first one the scan would try), or the current one
    // could not be opened when it was connected. None otherwise.
    PortOpenFailure OpenFailure() const;

  private:
    // What the console is told about the connection (events, shown whatever the quiet switch
    // says): Ready on a port, a port that failed, the device lost.
    void ReportConnection();
    void WatchForReturn();
    void WaitForNamedDevice();
    // Keeping on looking: waiting begins once nothing is connected, and each look (a notice,
    // the rescan, the retry of a busy port) starts the scan again when something changed.
    void BeginWaiting();
    void LookAgain();
    // While the device in use is lost: another adapter plugged in meanwhile is scanned.
    void TakeAnotherAdapter();
    int64_t LookEveryMs() const;
    // When ScanNextPort next has a step to take by the clock: at once after a failure while
    // scanning, the next look for a lost device, the rescan and the retry of a busy port; 0
    // when only the link can give it one. Kept in `due`, set at the end of each step and each
    // start or choice of a port, where what the scanner waits for can change.
    int64_t NextDueTime() const;
    void KeepDue();

    IrLink& link;
    std::function<void()> resetEmulation;
    std::function<void()> connectionFailed;
    std::vector<int> foundPorts;
    int currentPort = -1;
    bool autoScan = false;
    // The last Connect could not open its port: the scan moves on from such a port as it does
    // from one whose device failed, instead of stalling on "Disconnected".
    bool connectFailed = false;
    // With no port found: the reason of the candidate the scan would have tried first.
    PortOpenFailure noPortFailure = PortOpenFailure::None;
    // What the console has been told about the current connection.
    bool readyReported = false;
    bool failureReported = false;
    // The device of the last connection, by path and by its stable names, and whether it was
    // lost and then seen gone from the system.
    std::string connectedPath;
    std::vector<std::string> connectedByIds;
    bool lost = false;
    bool seenGone = false;
    int64_t nextLookTime = 0;
    // No port found at start, and some device named is not there: looked for at nextLookTime.
    bool waitingForDevice = false;
    bool keepLooking = false;
    Waiting waiting = Waiting::Nothing;
    PortOpenProblem busyPort;
    // The candidates' paths when the waiting began: a path not among them is a new device.
    std::vector<std::string> pathsSeen;
    int64_t nextWaitLookTime = 0;
    std::unique_ptr<SerialDeviceWatch> watch;
    LoopTimer due;
};
