// Saving the recorded serial traffic as comlog.bin.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes `bytes` to comlog.bin in the working directory, or in `startupDirectory` when it
// cannot be created there; says on the console where it went. Returns the panel's status text.
const char* SaveTrafficLog(const std::vector<uint8_t>& bytes, const std::string& startupDirectory);
