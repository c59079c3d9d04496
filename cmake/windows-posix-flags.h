// Included first in every Windows translation unit (see the top CMakeLists.txt): the POSIX
// open() flags that the Windows C library lacks, so code shared with Linux builds unchanged.
#pragma once

#include <fcntl.h>

#ifndef O_CLOEXEC
// Not inherited by child processes, which is what it means on Linux.
#define O_CLOEXEC _O_NOINHERIT
#endif
#ifndef O_NONBLOCK
// Windows has no FIFOs to wait for a writer on; files never block their opening.
#define O_NONBLOCK 0
#endif
