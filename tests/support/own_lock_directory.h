// The lock directory of a test program's own run (linking test_own_lock_directory sets it for
// every test before the first runs).
#pragma once

#include <string>

// The folder: below the build tree's scratch folder, one for each process.
std::string OwnLockDirectory();

// Points the serial ports' lock files at the run's own folder again, after a test chose others.
void UseOwnLockDirectory();
