// Another program holding a device open: a child process under a name of its own
// ("fm77av-holder") with the device open exclusively (TIOCEXCL) and, when asked, locked with
// flock, until it is destroyed.
#pragma once

#include <sys/types.h>

#include <string>

class HoldingProgram {
  public:
    HoldingProgram(const std::string& path, bool withFlock);
    ~HoldingProgram();
    HoldingProgram(const HoldingProgram&) = delete;
    HoldingProgram& operator=(const HoldingProgram&) = delete;

    pid_t pid = -1;
    // It has the device open as asked.
    bool holding = false;

  private:
    int stayOpen = -1;
};
