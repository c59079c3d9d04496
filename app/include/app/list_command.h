// fm77av-keyboard --list: the serial devices the program would try, as the panel numbers them.
#pragma once

#include <string>
#include <vector>

// Prints the candidates (the given device paths, or the system's serial devices) with their
// numbers, /dev/serial/by-id names, hardware and whether they can be opened now; returns the
// exit status. Opens no window and keeps no device open.
int RunListCommand(const std::vector<std::string>& devices);
