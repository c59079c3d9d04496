// Any line speed in bits per second, not only the B-constants of <termios.h>.
#pragma once

// Sets input and output speed of the open terminal `fd`; true when the driver took the request.
bool SetLineSpeed(int fd, int bitsPerSecond);
// The output speed the driver reports, in bits per second; -1 when it cannot be read.
int GetLineSpeed(int fd);

// The whole line setting as the kernel keeps it (modes, control characters, any speed), held
// from the open to the close so that the device is left as it was found.
struct SavedLineSettings {
    alignas(8) unsigned char bytes[64] = {};
    bool saved = false;
};
// Fills `into`; false (and nothing saved) when the settings cannot be read.
bool SaveLineSettings(int fd, SavedLineSettings& into);
// Writes back what was saved, if anything; a hung-up descriptor refuses, which is no error.
void RestoreLineSettings(int fd, SavedLineSettings& from);
