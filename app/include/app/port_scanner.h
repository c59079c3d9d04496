// Finding the transceiver: the ports found at start, the one in use, and the scan that connects
// to the highest port and, until one reaches Ready, moves down the list each time the device
// fails or the port cannot be opened.
#pragma once

#include <functional>
#include <vector>

#include "irlink/ir_link.h"

class PortScanner {
  public:
    // `resetEmulation` runs before each connection is opened, so that every connection starts
    // from a fresh emulation; `connectionFailed` runs when the port could not be opened.
    PortScanner(IrLink& link, std::function<void()> resetEmulation,
                std::function<void()> connectionFailed);

    // Lists the ports and connects to the highest one, or reports that there is none.
    void Start();
    // Closes the link and opens `port` on a fresh emulation.
    void Connect(int port);
    // One step of the scan, once a frame: on to the next lower port when the current one failed;
    // the scan ends on Ready or at the lowest port.
    void ScanNextPort();
    // Whether the next ScanNextPort has a step to take (the current port failed).
    bool WantsTurn() const;
    // The user chose a port: the scan ends and that port is connected.
    void ChoosePort(int port);

    const std::vector<int>& FoundPorts() const { return foundPorts; }
    int CurrentPort() const { return currentPort; }
    bool Scanning() const { return autoScan; }

  private:
    IrLink& link;
    std::function<void()> resetEmulation;
    std::function<void()> connectionFailed;
    std::vector<int> foundPorts;
    int currentPort = -1;
    bool autoScan = false;
    // The last Connect could not open its port: the scan moves on from such a port as it does
    // from one whose device failed, instead of stalling on "Disconnected".
    bool connectFailed = false;
};
