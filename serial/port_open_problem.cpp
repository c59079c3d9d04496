// The reasons a device did not open, in words, and the record of the latest reason per port.
#include "serial/port_open_problem.h"

#include <cerrno>
#include <map>
#include <string>

#include "system_error_text.h"

namespace {

// Puts the reason for a failed open into words, as a full sentence with the path or as a short
// phrase in capitals, and remembers the latest result for each port number. The wording depends
// only on the problem passed in; the record is one map for the process, written after an open
// attempt and read back by number.
std::map<int, PortOpenProblem>& Recorded() {
    static std::map<int, PortOpenProblem> problems;
    return problems;
}

}  // namespace

std::string DescribeOpenProblem(const PortOpenProblem& problem) {
    const std::string& path = problem.path;
    switch (problem.failure) {
        case PortOpenFailure::None:
            return "";
        case PortOpenFailure::NoSuchDevice:
            return path + " does not exist.";
        case PortOpenFailure::IsDirectory:
            return path + " is a directory, not a serial device.";
        case PortOpenFailure::NotASerialDevice:
            return path + " is not a serial device.";
        case PortOpenFailure::NoPermission:
            // Joining is advised only where it would help. The group's name must be filled in,
            // since it goes into the command as well.
            if (problem.groupMayOpen) {
                return "No permission to open " + path + ": join the " + problem.group +
                       " group (sudo usermod -aG " + problem.group + " $USER), then log in again.";
            }
            // Joining the group would not help (or it is root's): say what the device allows.
            return "No permission to open " + path +
                   (problem.group.empty() ? "" : " (group " + problem.group + ")") + ": " +
                   SystemErrorText(problem.error) + ".";
        case PortOpenFailure::InUse:
            // A pid of 0 means the holder is not known. The program's name can be missing even
            // with a pid, which then reads "(pid 812)".
            if (problem.holderPid != 0) {
                return path + " is in use by another program (" +
                       (problem.holderProgram.empty() ? "" : problem.holderProgram + ", ") +
                       "pid " + std::to_string(problem.holderPid) + ").";
            }
            return path + " is in use by another program.";
        case PortOpenFailure::OtherError:
            return "Cannot open " + path + ": " + SystemErrorText(problem.error) + ".";
    }
    // Reached only by a value outside the enumeration. As the switch has no default, compilers can
    // warn when a new reason is not handled.
    return "";
}

const char* OpenFailureWords(PortOpenFailure failure) {
    switch (failure) {
        case PortOpenFailure::None:
            return "";
        case PortOpenFailure::NoSuchDevice:
            return "NO SUCH DEVICE";
        // Both share one phrase here; DescribeOpenProblem tells them apart.
        case PortOpenFailure::IsDirectory:
        case PortOpenFailure::NotASerialDevice:
            return "NOT A SERIAL DEVICE";
        case PortOpenFailure::NoPermission:
            return "NO PERMISSION";
        case PortOpenFailure::InUse:
            return "PORT IN USE";
        case PortOpenFailure::OtherError:
            return "CANNOT OPEN PORT";
    }
    return "";
}

PortOpenProblem LastOpenProblem(int portNumber) {
    // Looked up with find, since [] would add an entry for a port merely asked about. A port
    // without a record gives a default problem.
    const auto found = Recorded().find(portNumber);
    return found == Recorded().end() ? PortOpenProblem{} : found->second;
}

void RecordOpenProblem(int portNumber, const PortOpenProblem& problem) {
    Recorded()[portNumber] = problem;
}

void ForgetOpenProblems() {
    Recorded().clear();
}
