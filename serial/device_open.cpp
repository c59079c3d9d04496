#include "device_open.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "device_holder.h"
#include "uucp_lock.h"

int OpenDeviceExclusive(const std::string& path, int& error) {
    error = 0;
    // A program that marks its port with a UUCP lock file only (a getty, a terminal program)
    // would otherwise get our reset bytes and control-line pulses.
    if (UucpLockHolder(path) != 0) {
        error = EBUSY;
        return -1;
    }
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (!isatty(fd)) {
        close(fd);
        error = ENOTTY;
        return -1;
    }
    // Both locks: flock keeps out programs that honour it (and a second opening here, even as
    // root); TIOCEXCL keeps out every later open() by an unprivileged process.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK ? EWOULDBLOCK : errno;
        close(fd);
        return -1;
    }
    // Root opens a port another program holds with TIOCEXCL all the same; ask before taking it.
    // The flag alone proves nothing: a program killed with the port open, or one whose line hung
    // up, never cleared it, and a pseudo-terminal keeps it while its master lives. Only a
    // program that still has the device open holds it.
    int exclusive = 0;
    if (ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0 &&
        FindDeviceHolder(path).pid != 0) {
        flock(fd, LOCK_UN);
        close(fd);
        error = EBUSY;
        return -1;
    }
    ioctl(fd, TIOCEXCL);
    return fd;
}

void CloseDevice(int fd) {
    if (fd < 0) {
        return;
    }
    // A pseudo-terminal keeps its exclusive flag for as long as its master lives, so it has to
    // be cleared by hand, or the same process could not open the device again.
    ioctl(fd, TIOCNXCL);
    flock(fd, LOCK_UN);
    close(fd);
}
