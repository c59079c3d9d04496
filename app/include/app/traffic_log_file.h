// Saving the recorded serial traffic as comlog.bin.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes `bytes` to comlog.bin in the first of TrafficLogDirectories where it can be created
// and written (the program's directory being the working directory); says on the console where
// it went, by its full path. The file is written as comlog.bin.tmp, created anew (never through
// a link or a file left at that name), and renamed into place, so a failed save keeps the
// previous log. Returns the panel's status text ("Saved comlog.bin", or on Windows "Saved to
// Documents\comlog.bin" when the program's folder could not be written).
std::string SaveTrafficLog(const std::vector<uint8_t>& bytes, const std::string& startupDirectory);

// Where comlog.bin is saved, in the order tried. A program run from its own folder (a build
// tree, an unpacked archive) keeps its log beside itself, then in the start-up directory. An
// installed one (its folder is `installBindir` or lies under a system directory) never writes
// into its own folder, where no package owns the file: the start-up directory, or `home` when
// that is a system directory too (a program started from /).
std::vector<std::string> TrafficLogDirectories(const std::string& programDirectory,
                                               const std::string& startupDirectory,
                                               const std::string& installBindir,
                                               const std::string& home);

// The same on Windows: beside the program when its folder can be written (an unpacked zip),
// else in the user's Documents (an installed program's folder under Program Files is not a
// user's).
std::vector<std::string> WindowsTrafficLogDirectories(const std::string& programDirectory,
                                                      const std::string& documents);
