#include "app/port_scanner.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "console/console_escape.h"
#include "serial/serial_port.h"

namespace {

// "port 3 (/dev/ttyUSB0)"
std::string PortName(int port) {
    return "port " + std::to_string(port) + " (" + EscapeForConsole(PortDevicePath(port)) + ")";
}

void PrintLine(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

PortScanner::PortScanner(IrLink& irLink, std::function<void()> onReset,
                         std::function<void()> onFailedOpen)
    : link(irLink), resetEmulation(std::move(onReset)), connectionFailed(std::move(onFailedOpen)) {}

void PortScanner::Start() {
    autoScan = true;
    noPortFailure = PortOpenFailure::None;
    foundPorts = EnumerateComPorts();
    currentPort = foundPorts.empty() ? -1 : foundPorts.back();
    if (!foundPorts.empty()) {
        Connect(currentPort);
    } else {
        int highest = 0;
        while (!PortDevicePath(highest + 1).empty()) {
            ++highest;
        }
        noPortFailure = highest > 0 ? LastOpenProblem(highest).failure : PortOpenFailure::None;
        PrintLine("No serial port could be opened: there is no transceiver to connect to.");
        link.ReportDeviceNotFound();
    }
}

void PortScanner::Connect(int port) {
    link.Close();
    resetEmulation();
    readyReported = false;
    failureReported = false;
    connectFailed = !link.Open(port);
    if (connectFailed) {
        const PortOpenProblem problem = LastOpenProblem(port);
        PrintLine(problem.failure != PortOpenFailure::None
                      ? DescribeOpenProblem(problem)
                      : "Could not set up " + PortName(port) + " as a serial port.");
        failureReported = true;
        connectionFailed();
    }
}

void PortScanner::ReportConnection() {
    const LinkState state = link.GetState();
    if (state == LinkState::Ready && !readyReported) {
        PrintLine("Ready on " + PortName(currentPort) + ".");
        readyReported = true;
    } else if (state == LinkState::DeviceIoError && currentPort > 0 && !failureReported) {
        failureReported = true;
        if (readyReported) {
            // The link names the device and the system's reason where it has one.
            if (!link.HasSaidDeviceLost()) {
                PrintLine("Lost the device on " + PortName(currentPort) + ".");
            }
        } else if (link.GetCondition() == LinkCondition::InitializationTimeOut) {
            PrintLine("No transceiver answered on " + PortName(currentPort) + ".");
        } else {
            PrintLine("The device on " + PortName(currentPort) + " failed while starting up.");
        }
    }
}

PortOpenFailure PortScanner::OpenFailure() const {
    if (connectFailed && currentPort > 0) {
        return LastOpenProblem(currentPort).failure;
    }
    return foundPorts.empty() ? noPortFailure : PortOpenFailure::None;
}

void PortScanner::ScanNextPort() {
    ReportConnection();
    if (autoScan && (link.GetState() == LinkState::DeviceIoError || connectFailed)) {
        auto found = std::find(foundPorts.begin(), foundPorts.end(), currentPort);
        if (foundPorts.size() < 2 || found == foundPorts.end() || found == foundPorts.begin()) {
            autoScan = false;
        } else {
            currentPort = *(found - 1);
            PrintLine("Trying " + PortName(currentPort) + ".");
            Connect(currentPort);
        }
    } else if (link.GetState() == LinkState::Ready) {
        autoScan = false;
    }
}

void PortScanner::ChoosePort(int port) {
    if (std::find(foundPorts.begin(), foundPorts.end(), port) == foundPorts.end()) {
        return;
    }
    autoScan = false;
    currentPort = port;
    Connect(currentPort);
}
