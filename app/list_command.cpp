/*
 * Prints the serial ports to standard output, one block per port: its number and path, then
 * indented lines for whatever else is found out about it. Two closing notes name ports that were
 * left out; both stay silent when the caller named devices, as nothing was then left out by the
 * scan. Text that comes from the system goes through EscapeForConsole before it is printed.
 */
#include "app/list_command.h"

#include <cstdio>

#include "console/console_escape.h"
#include "serial/adapter_latency.h"
#include "serial/port_open_problem.h"
#include "serial/serial_port.h"
#include "serial/system_serial_devices.h"

namespace {

// Without devices named, the on-board ports the scan leaves out, so that none seems forgotten.
void SayOnBoardPortsLeftOut(const std::vector<std::string>& devices) {
    // With devices named, the list stays empty and the system is not asked at all.
    const std::vector<std::string> onBoard =
        devices.empty() ? ListOnBoardSerialPorts() : std::vector<std::string>();
    if (onBoard.empty()) {
        return;
    }
    std::printf(
        "Left out, as on-board serial ports cannot run at 380000 bit/s (used when named):\n");
    for (const std::string& path : onBoard) {
        std::printf("     %s\n", EscapeForConsole(path).c_str());
    }
}

// Without devices named, the ports the scan does not reach (on Windows above COM31).
void SayPortsBeyondScan(const std::vector<std::string>& devices) {
    const std::vector<std::string> beyond =
        devices.empty() ? ListSerialPortsBeyondScan() : std::vector<std::string>();
    if (beyond.empty()) {
        return;
    }
    std::printf("Left out, as the scan covers COM1 to COM31 (used when named):\n");
    for (const std::string& name : beyond) {
        std::printf("     %s\n", EscapeForConsole(name).c_str());
    }
}

}  // namespace

int RunListCommand(const std::vector<std::string>& devices) {
    // Must come before ListedPortNumbers, which takes no argument: named devices reach the
    // numbering only through this call.
    SetPortCandidates(devices);
    const std::vector<int> numbers = ListedPortNumbers();
    // Finding nothing is no failure: the status is 0 here too, and the notes below may tell why
    // the list is empty.
    if (numbers.empty()) {
        std::printf("No serial devices found.\n");
        SayOnBoardPortsLeftOut(devices);
        SayPortsBeyondScan(devices);
        return 0;
    }
    std::printf("Serial devices, numbered as on the panel (the highest number is tried first):\n");
    for (const int number : numbers) {
        const std::string path = PortDevicePath(number);
        // Three columns of number and two blanks put the path in column six, as in "  7
        // /dev/ttyUSB0"; the detail lines indent by five blanks to line up under it.
        std::printf("%3d  %s\n", number, EscapeForConsole(path).c_str());
        for (const std::string& name : SerialByIdNames(path)) {
            std::printf("     %s\n", EscapeForConsole(name).c_str());
        }
        const std::string hardware = DescribeSerialDevice(path);
        if (!hardware.empty()) {
            std::printf("     %s\n", EscapeForConsole(hardware).c_str());
        }
        const int latencyTimer = AdapterLatencyTimerMs(path);
        // A negative value means there is no timer to show; 0 is printed like any other.
        if (latencyTimer >= 0) {
            std::printf("     latency timer %d ms\n", latencyTimer);
        }
        const PortOpenProblem problem = ProbeDevice(path);
        // Only a failed probe adds a line, and the listing goes on with the next port.
        if (problem.failure != PortOpenFailure::None) {
            std::printf("     %s\n", EscapeForConsole(DescribeOpenProblem(problem)).c_str());
        }
    }
    SayOnBoardPortsLeftOut(devices);
    SayPortsBeyondScan(devices);
    return 0;
}
