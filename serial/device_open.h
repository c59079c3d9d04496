// Opening a serial device the way every part of serial/ does: read-write, never as the
// controlling terminal, never blocking, and exclusively.
#pragma once

#include <string>

// The open descriptor, or -1 with the reason (an errno value) in `error`. A device another
// program holds (flock) fails with EWOULDBLOCK, one it holds exclusively (TIOCEXCL, also when
// we are root, if a program still has it open) or marks with a live UUCP lock file with EBUSY;
// one that is no terminal fails with ENOTTY.
int OpenDeviceExclusive(const std::string& path, int& error);
// Gives up the exclusive use and closes the descriptor.
void CloseDevice(int fd);
