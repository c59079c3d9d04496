#include "serial/port_open_problem.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

#include "device_open.h"

namespace {

std::map<int, PortOpenProblem>& Recorded() {
    static std::map<int, PortOpenProblem> problems;
    return problems;
}

std::string GroupName(gid_t gid) {
    std::vector<char> buffer(4096);
    group entry{};
    group* found = nullptr;
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        return found->gr_name;
    }
    return std::to_string(gid);
}

}  // namespace

PortOpenProblem ClassifyOpenFailure(const std::string& path, int error) {
    PortOpenProblem problem;
    problem.path = path;
    problem.error = error;
    struct stat info {};
    const bool exists = stat(path.c_str(), &info) == 0;
    const int statError = exists ? 0 : errno;
    if (!exists && (statError == ENOENT || statError == ENOTDIR)) {
        problem.failure = PortOpenFailure::NoSuchDevice;
    } else if (exists && S_ISDIR(info.st_mode)) {
        problem.failure = PortOpenFailure::IsDirectory;
    } else if ((exists && !S_ISCHR(info.st_mode)) || error == ENOTTY) {
        // A file opens fine and fails as no terminal; one without write permission is still
        // no serial device.
        problem.failure = PortOpenFailure::NotASerialDevice;
    } else if (error == EACCES || error == EPERM) {
        problem.failure = PortOpenFailure::NoPermission;
        if (exists) {
            problem.group = GroupName(info.st_gid);
            problem.groupMayOpen =
                info.st_gid != 0 && (info.st_mode & S_IRGRP) && (info.st_mode & S_IWGRP);
        }
    } else if (error == EWOULDBLOCK || error == EBUSY) {
        problem.failure = PortOpenFailure::InUse;
    } else {
        problem.failure = PortOpenFailure::OtherError;
    }
    return problem;
}

PortOpenProblem ProbeDevice(const std::string& path) {
    int error = 0;
    const int fd = OpenDeviceExclusive(path, error);
    if (fd < 0) {
        return ClassifyOpenFailure(path, error);
    }
    CloseDevice(fd);
    PortOpenProblem opened;
    opened.path = path;
    return opened;
}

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
            if (problem.groupMayOpen) {
                return "No permission to open " + path + ": join the " + problem.group +
                       " group (sudo usermod -aG " + problem.group + " $USER), then log in again.";
            }
            // Joining the group would not help (or it is root's): say what the device allows.
            return "No permission to open " + path +
                   (problem.group.empty() ? "" : " (group " + problem.group + ")") + ": " +
                   std::strerror(problem.error) + ".";
        case PortOpenFailure::InUse:
            return path + " is in use by another program.";
        case PortOpenFailure::OtherError:
            return "Cannot open " + path + ": " + std::strerror(problem.error) + ".";
    }
    return "";
}

const char* OpenFailureWords(PortOpenFailure failure) {
    switch (failure) {
        case PortOpenFailure::None:
            return "";
        case PortOpenFailure::NoSuchDevice:
            return "NO SUCH DEVICE";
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
    const auto found = Recorded().find(portNumber);
    return found == Recorded().end() ? PortOpenProblem{} : found->second;
}

void RecordOpenProblem(int portNumber, const PortOpenProblem& problem) {
    Recorded()[portNumber] = problem;
}

void ForgetOpenProblems() {
    Recorded().clear();
}
