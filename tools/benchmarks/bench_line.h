// A pseudo-terminal for a bare sender to write to, and its far end stamping each arrival as the
// simulator does: the rigs' floors.
#pragma once

#include <atomic>
#include <thread>

// SCHED_FIFO at this priority for the calling thread, where the system allows.
void UseFifoPriority(int priority);

struct Pty {
    int master = -1;
    int slave = -1;
    bool Open();
    ~Pty();
};

class Receiver {
  public:
    explicit Receiver(int masterFd);
    ~Receiver();
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    int Count() const { return count; }
    double LastArrival() const { return lastArrival; }

  private:
    void Run();

    int master;
    std::atomic<bool> done{false};
    std::atomic<int> count{0};
    std::atomic<double> lastArrival{0};
    std::thread thread;
};
