// Who else has a device open: the processes' open descriptors as /proc shows them.
#pragma once

#include <string>

struct DeviceHolder {
    int pid = 0;          // 0 when none was found
    std::string program;  // its name as the system keeps it (comm); may be empty
};

// The first process other than this one with a descriptor open on the same device as `path`,
// as far as we may look (another user's descriptors are hidden unless we are root).
DeviceHolder FindDeviceHolder(const std::string& path);
// The name of process `pid` (its comm), or empty when it cannot be read.
std::string ProgramOfProcess(int pid);
