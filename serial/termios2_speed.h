// Any line speed in bits per second, not only the B-constants of <termios.h>.
#pragma once

// Sets input and output speed of the open terminal `fd`; true when the driver took the request.
bool SetLineSpeed(int fd, int bitsPerSecond);
// The output speed the driver reports, in bits per second; -1 when it cannot be read.
int GetLineSpeed(int fd);
