/*
 * Walks the numeric directories of /proc for the first other process with the device open, then
 * reads that process's name. Devices are matched by device number, not by path, so a holder that
 * opened it through a symlink is found too. A path that cannot be examined gives pid 0, as does a
 * device nobody is seen holding.
 */
#include "device_holder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace {

bool IsNumber(const char* name) {
    if (*name == '\0') {
        return false;
    }
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') {
            return false;
        }
    }
    return true;
}

// Whether process `pid` has a descriptor open on the character device `device`.
bool HasOpen(const std::string& pid, dev_t device) {
    const std::string fds = "/proc/" + pid + "/fd";
    DIR* directory = opendir(fds.c_str());
    if (directory == nullptr) {
        return false;
    }
    bool found = false;
    while (const dirent* entry = readdir(directory)) {
        if (!IsNumber(entry->d_name)) {
            continue;
        }
        // stat follows the descriptor's link to what it has open.
        struct stat info {};
        // st_rdev is the device a node stands for; st_dev would be the filesystem the node lies
        // on.
        if (stat((fds + "/" + entry->d_name).c_str(), &info) == 0 && S_ISCHR(info.st_mode) &&
            info.st_rdev == device) {
            found = true;
            break;
        }
    }
    closedir(directory);
    return found;
}

}  // namespace

std::string ProgramOfProcess(int pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

DeviceHolder FindDeviceHolder(const std::string& path) {
    struct stat device {};
    if (stat(path.c_str(), &device) != 0 || !S_ISCHR(device.st_mode)) {
        return {};
    }
    DIR* processes = opendir("/proc");
    if (processes == nullptr) {
        return {};
    }
    const std::string self = std::to_string(getpid());
    DeviceHolder holder;
    while (const dirent* entry = readdir(processes)) {
        // OpenDeviceExclusive asks while its own descriptor is open, so without the self check it
        // would find itself.
        if (IsNumber(entry->d_name) && entry->d_name != self &&
            HasOpen(entry->d_name, device.st_rdev)) {
            holder.pid = std::atoi(entry->d_name);
            // The process may have ended by now: the pid then stays set with an empty name.
            holder.program = ProgramOfProcess(holder.pid);
            break;
        }
    }
    closedir(processes);
    return holder;
}
