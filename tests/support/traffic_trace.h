// The traffic seen from both ends: the program's saved traffic log (comlog.bin: a tag byte, 'S'
// sent or 'R' received, and a value a record) and the simulator's trace of the bytes on its line
// ("rx XX" from the program, "tx XX" to it), each as one run of hexadecimal digits.
#pragma once

#include <string>
#include <vector>

// The values of the saved log's records with this tag, in hexadecimal ("0500...").
std::string LoggedHex(const std::vector<unsigned char>& log, unsigned char tag);
// The bytes the simulator traced in this direction ("rx" or "tx"), in hexadecimal.
std::string TracedHex(const std::string& trace, const std::string& direction);
// The saved log at `path`; false when it cannot be read.
bool ReadTrafficLog(const std::string& path, std::vector<unsigned char>& log);
