// Arbitrary line speeds through the kernel's termios2 interface.
//
// The transceiver runs at 380000 bit/s, which has no B-constant. Linux takes such a speed only
// through struct termios2 with the BOTHER flag (ioctls TCGETS2/TCSETS2). That structure lives
// in <asm/termbits.h>, whose struct termios and flag macros collide with those of the C
// library's <termios.h>, so the two headers can never meet in one translation unit. This file
// includes only the kernel's header and offers a plain interface (a speed in, a result out);
// everything else about the line uses <termios.h> in serial_port.cpp.
#include "termios2_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cstring>

bool SetLineSpeed(int fd, int bitsPerSecond) {
    if (bitsPerSecond <= 0) {
        return false;
    }
    struct termios2 settings {};
    if (ioctl(fd, TCGETS2, &settings) != 0) {
        return false;
    }
    settings.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    settings.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    settings.c_ispeed = static_cast<speed_t>(bitsPerSecond);
    settings.c_ospeed = static_cast<speed_t>(bitsPerSecond);
    return ioctl(fd, TCSETS2, &settings) == 0;
}

int GetLineSpeed(int fd) {
    struct termios2 settings {};
    if (ioctl(fd, TCGETS2, &settings) != 0) {
        return -1;
    }
    return static_cast<int>(settings.c_ospeed);
}

static_assert(sizeof(struct termios2) <= sizeof(SavedLineSettings::bytes));

bool SaveLineSettings(int fd, SavedLineSettings& into) {
    struct termios2 settings {};
    into.saved = ioctl(fd, TCGETS2, &settings) == 0;
    if (into.saved) {
        std::memcpy(into.bytes, &settings, sizeof settings);
    }
    return into.saved;
}

void RestoreLineSettings(int fd, SavedLineSettings& from) {
    if (from.saved) {
        struct termios2 settings {};
        std::memcpy(&settings, from.bytes, sizeof settings);
        ioctl(fd, TCSETS2, &settings);
        from.saved = false;
    }
}
