// The name the shipped udev rule gives the transceiver's adapter, whatever its ttyUSB number.
#pragma once

#include <string>
#include <vector>

inline constexpr const char* kStableTransceiverDevice = "/dev/fm77av-transceiver";

// The system's serial devices with the stable name put last, so that the scan, which starts at
// the highest number, tries it first. The device it points to leaves its own place, so the
// adapter is not offered twice. Without the name (no rule enabled, adapter unplugged) the list
// stays as it is.
std::vector<std::string> PutStableDeviceFirst(std::vector<std::string> systemDevices,
                                              const std::string& stableName);
