// Every core busy: one spinning child process per core, for as long as the object lives.
#pragma once

#include <sys/types.h>

#include <vector>

class CpuLoad {
  public:
    CpuLoad() = default;
    ~CpuLoad();
    CpuLoad(const CpuLoad&) = delete;
    CpuLoad& operator=(const CpuLoad&) = delete;
    // Starts the loops at the normal priority; returns how many.
    int Start();

  private:
    std::vector<pid_t> children;
};
