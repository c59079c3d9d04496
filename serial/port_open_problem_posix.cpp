// Telling why a device did not open, from the file system and the open's errno.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "device_holder.h"
#include "device_open.h"
#include "serial/port_open_problem.h"
#include "system_error_text.h"
#include "uucp_lock.h"

namespace {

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
        // Named where it can be: by its lock file, or by a descriptor it has open.
        if (const int locker = UucpLockHolder(path); locker != 0) {
            problem.holderPid = locker;
            problem.holderProgram = ProgramOfProcess(locker);
        } else {
            const DeviceHolder holder = FindDeviceHolder(path);
            problem.holderPid = holder.pid;
            problem.holderProgram = holder.program;
        }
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

std::string SystemErrorText(int error) {
    return std::strerror(error);
}
