// The simulated transceiver (tools/transceiver-sim) on a pseudo-terminal of its own, started for
// a test: the program under test opens `path`, and the simulator prints what it heard.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"

struct SimulatedTransceiver {
    ChildProcess process;
    std::string path;  // the pseudo-terminal the program under test opens

    // The key events it printed after `from` (an earlier size of its output), in order.
    std::vector<std::string> KeyEventsAfter(size_t from = 0);
    // Waits until it has printed `count` key events after `from`; the events then (fewer on
    // time-out).
    std::vector<std::string> WaitForKeyEvents(size_t count, int timeoutMs, size_t from = 0);
};

// Starts the simulator with these switches and waits for its first line, which it prints once
// the line is open and served: the path of its pseudo-terminal. nullptr when it does not come up.
std::unique_ptr<SimulatedTransceiver> StartSimulatedTransceiver(
    const std::vector<std::string>& switches = {});
