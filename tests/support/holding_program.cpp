/*
 * Forks a child that takes the device and keeps it, using two pipes: one carries its answer back
 * to the constructor, the other holds it waiting until the destructor closes the write end.
 */
#include "support/holding_program.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

HoldingProgram::HoldingProgram(const std::string& path, bool withFlock) {
    int ready[2] = {-1, -1};
    int stay[2] = {-1, -1};
    // Not inherited by programs the test starts later, which would keep the holder waiting.
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(stay, O_CLOEXEC) != 0) {
        return;
    }
    pid = fork();
    if (pid == 0) {
        close(ready[0]);
        // The child's own copy of the write end would keep its read below from ever ending.
        close(stay[1]);
        prctl(PR_SET_NAME, "fm77av-holder");
        const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        const bool held = fd >= 0 && ioctl(fd, TIOCEXCL) == 0 &&
                          (!withFlock || flock(fd, LOCK_EX | LOCK_NB) == 0);
        const char answer = held ? 1 : 0;
        if (write(ready[1], &answer, 1) == 1) {
            char none = 0;
            (void)!read(stay[0], &none, 1);  // until our end of the pipe closes
        }
        _exit(0);
    }
    // With this end closed, a child that dies without answering gives end of file instead of a
    // hang.
    close(ready[1]);
    close(stay[0]);
    stayOpen = stay[1];
    char answer = 0;
    holding = pid > 0 && read(ready[0], &answer, 1) == 1 && answer == 1;
    close(ready[0]);
}

HoldingProgram::~HoldingProgram() {
    // This must come before waitpid, as the child ends only once the pipe closes.
    close(stayOpen);
    if (pid > 0) {
        waitpid(pid, nullptr, 0);
    }
}
