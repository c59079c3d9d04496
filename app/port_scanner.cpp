#include "app/port_scanner.h"

#include <algorithm>
#include <utility>

#include "serial/serial_port.h"

PortScanner::PortScanner(IrLink& irLink, std::function<void()> onReset,
                         std::function<void()> onFailedOpen)
    : link(irLink), resetEmulation(std::move(onReset)), connectionFailed(std::move(onFailedOpen)) {}

void PortScanner::Start() {
    autoScan = true;
    foundPorts = EnumerateComPorts();
    currentPort = foundPorts.empty() ? -1 : foundPorts.back();
    if (!foundPorts.empty()) {
        Connect(currentPort);
    } else {
        link.ReportDeviceNotFound();
    }
}

void PortScanner::Connect(int port) {
    link.Close();
    resetEmulation();
    connectFailed = !link.Open(port);
    if (connectFailed) {
        connectionFailed();
    }
}

void PortScanner::ScanNextPort() {
    if (autoScan && (link.GetState() == LinkState::DeviceIoError || connectFailed)) {
        auto found = std::find(foundPorts.begin(), foundPorts.end(), currentPort);
        if (foundPorts.size() < 2 || found == foundPorts.end() || found == foundPorts.begin()) {
            autoScan = false;
        } else {
            currentPort = *(found - 1);
            Connect(currentPort);
        }
    } else if (link.GetState() == LinkState::Ready) {
        autoScan = false;
    }
}

bool PortScanner::WantsTurn() const {
    return autoScan && (link.GetState() == LinkState::DeviceIoError || connectFailed);
}

void PortScanner::ChoosePort(int port) {
    if (std::find(foundPorts.begin(), foundPorts.end(), port) == foundPorts.end()) {
        return;
    }
    autoScan = false;
    currentPort = port;
    Connect(currentPort);
}
