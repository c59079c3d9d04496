/*
 * Swaps a device's own path for its fixed link name at the end of the list, comparing resolved
 * paths so that differently spelled links still match.
 */
#include "stable_device_name.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::vector<std::string> PutStableDeviceFirst(std::vector<std::string> systemDevices,
                                              const std::string& stableName) {
    std::error_code error;
    // udev removes the link with the device, but a stale one left behind must not count.
    const fs::path target = fs::canonical(stableName, error);
    if (error) {
        return systemDevices;
    }
    systemDevices.erase(std::remove_if(systemDevices.begin(), systemDevices.end(),
                                       [&](const std::string& path) {
                                           // A path that does not resolve comes back empty and
                                           // cannot equal the resolved target, so its entry stays.
                                           std::error_code ignored;
                                           return fs::canonical(path, ignored) == target;
                                       }),
                        systemDevices.end());
    // Added even when no entry matched, so the list can grow by one.
    systemDevices.push_back(stableName);
    return systemDevices;
}
