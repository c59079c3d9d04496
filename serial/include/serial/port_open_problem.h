// Why a serial device could not be opened, in words for the console and the panel.
#pragma once

#include <string>

enum class PortOpenFailure {
    None,              // it opened
    NoSuchDevice,      // nothing at that path
    IsDirectory,       // a directory
    NotASerialDevice,  // a file or a device that is no terminal
    NoPermission,      // the user may not open it
    InUse,             // another program holds it
    OtherError,        // anything else: `error` says what
};

struct PortOpenProblem {
    PortOpenFailure failure = PortOpenFailure::None;
    std::string path;
    int error = 0;              // the system's errno value of the failed open
    std::string group;          // NoPermission: the group that owns the device ("dialout", "uucp")
    bool groupMayOpen = false;  // NoPermission: members of `group` may read and write it
    int holderPid = 0;          // InUse: the process found holding it (0 when none was seen)
    std::string holderProgram;  // InUse: that process's name, when it could be read
    bool operator==(const PortOpenProblem&) const = default;
};

// What failed, from the path and the errno of a failed open (the path is looked at again, as
// a missing file and a directory answer differently depending on how they are opened).
PortOpenProblem ClassifyOpenFailure(const std::string& path, int error);
// Tries an exclusive open of the device and closes it at once.
PortOpenProblem ProbeDevice(const std::string& path);
// The console line ("/dev/ttyUSB0 does not exist."), with the way to get access for
// NoPermission; empty for None.
std::string DescribeOpenProblem(const PortOpenProblem& problem);
// The panel's words ("NO PERMISSION", "NOT A SERIAL DEVICE", "PORT IN USE"); empty for None.
const char* OpenFailureWords(PortOpenFailure failure);

// The outcome of the latest open attempt of port number n (by the port scan or
// SerialPort::Open); failure None when it opened or was not tried since the candidates were set.
PortOpenProblem LastOpenProblem(int portNumber);
void RecordOpenProblem(int portNumber, const PortOpenProblem& problem);
void ForgetOpenProblems();
