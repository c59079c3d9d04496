// Where the UUCP lock files of serial ports are looked for and written: a seam for tests, which
// point it at a folder of their own, so that they neither read nor leave lock files where the
// machine's other programs keep theirs.
#pragma once

#include <string>
#include <vector>

// In order; /var/lock and /run/lock unless chosen otherwise. Choosing again also lets the
// "cannot write" line be said again.
void SetUucpLockDirectories(const std::vector<std::string>& directories);
