// The window's key latency floor: bare-x-client, a process of its own that takes the same XTest
// key events in a window of its own and writes each press's command (as long as the program's)
// to a pseudo-terminal, recording its write as the program does. The latency bench taps it in
// blocks between blocks of the program's.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bench_line.h"
#include "bench_rig.h"

// When a floor process (or the program) wrote each command, by its own record of send times
// (a line each: milliseconds, bytes, first byte), oldest first.
std::vector<double> RecordedWrites(const std::string& path);

class WindowFloor {
  public:
    WindowFloor(BenchDisplay& display, bool pulseDevice);
    ~WindowFloor();
    // Starts the client and waits for its window; false with `failure` said.
    bool Start();
    // Gives its window the focus and lets it settle, as BenchRun::Focus does the program's.
    bool Focus();
    // Bytes read at the line's far end so far, and when the last came.
    int Arrivals() const { return receiver->Count(); }
    double LastArrival() const { return receiver->LastArrival(); }
    // When it wrote each command so far, by its own record, oldest first.
    std::vector<double> RecordedWrites() const;

    std::string failure;

  private:
    BenchDisplay& display;
    bool pulse;
    Pty line;
    std::unique_ptr<Receiver> receiver;
    ChildProcess client;
    unsigned long window = 0;
    std::string timesPath;
};
