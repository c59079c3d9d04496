/*
 * Starts the simulator as a child process, takes the pseudo-terminal's path from its first line,
 * and later parses key events out of its growing output.
 */
#include "support/simulated_transceiver.h"

#include "support/key_events.h"

std::vector<std::string> SimulatedTransceiver::KeyEventsAfter(size_t from) {
    // `from` must not lie beyond the output's end, where substr throws.
    return KeyEvents(process.Output().substr(from));
}

std::vector<std::string> SimulatedTransceiver::WaitForKeyEvents(size_t count, int timeoutMs,
                                                                size_t from) {
    std::vector<std::string> events;
    process.WaitUntil(
        [&] {
            // Parsed afresh on each try, so after a time-out `events` still holds the latest list.
            events = KeyEventsAfter(from);
            return events.size() >= count;
        },
        timeoutMs);
    return events;
}

std::unique_ptr<SimulatedTransceiver> StartSimulatedTransceiver(
    const std::vector<std::string>& switches) {
    auto transceiver = std::make_unique<SimulatedTransceiver>();
    std::vector<std::string> argv = {FM77AV_TRANSCEIVER_SIM_PATH};
    argv.insert(argv.end(), switches.begin(), switches.end());
    if (!transceiver->process.Start(argv)) {
        return nullptr;
    }
    const size_t end = transceiver->process.WaitForOutput("\n", 10000);
    if (end == std::string::npos) {
        return nullptr;
    }
    // `end` is taken as the position just past the newline, so one character less leaves the bare
    // path.
    transceiver->path = transceiver->process.Output().substr(0, end - 1);
    return transceiver;
}
