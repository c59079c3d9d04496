// Saving the recorded serial traffic as comlog.bin.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes `bytes` to comlog.bin in the working directory, or in `startupDirectory` when it
// cannot be created or written there; says on the console where it went. The file is written
// as comlog.bin.tmp, created anew (never through a link or a file left at that name), and
// renamed into place, so a failed save keeps the previous log. Returns the
// panel's status text.
const char* SaveTrafficLog(const std::vector<uint8_t>& bytes, const std::string& startupDirectory);
