// UUCP lock files ("LCK..ttyUSB0" holding a process id), the way serial programs on this
// system tell each other that a port is in use, whether or not they lock the device itself.
#pragma once

#include <string>

#include "serial/lock_directories.h"

// The id of another live process whose lock file names this device, or 0. Lock files of
// processes that are gone, or that cannot be read as a process id, are stale and do not count.
int UucpLockHolder(const std::string& devicePath);

// A lock file of our own for one device, held from Acquire to Release (or destruction).
class UucpLock {
  public:
    UucpLock() = default;
    ~UucpLock();
    UucpLock(const UucpLock&) = delete;
    UucpLock& operator=(const UucpLock&) = delete;

    // False when another live process holds the device's lock. A stale lock file is replaced.
    // When no lock directory can be written, says so once and goes on without a lock file.
    bool Acquire(const std::string& devicePath);
    // Removes our lock file, if it still names us.
    void Release();

  private:
    std::string lockPath;
};
