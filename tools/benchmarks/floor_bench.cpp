/*
 * Runs the bare X client against a pseudo-terminal, with a receiver noting arrivals at the far end
 * and the client's own file giving its write times. Start must succeed before Focus, and the
 * arrival queries need the receiver that Start creates.
 */
#include "floor_bench.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

WindowFloor::WindowFloor(BenchDisplay& bench, bool pulseDevice)
    : display(bench), pulse(pulseDevice) {
    static int runs = 0;
    timesPath = "/tmp/fm77av-bench-floor-x-writes-" + std::to_string(getpid()) + "-" +
                std::to_string(++runs);
}

WindowFloor::~WindowFloor() {
    client.SignalGroup(SIGKILL);
    int status = 0;
    client.WaitForExit(2000, status);
    // The receiver works on the descriptor owned by `line`, so it is ended here, before the
    // members are destroyed.
    receiver.reset();
    std::remove(timesPath.c_str());
}

bool WindowFloor::Start() {
    if (!line.Open()) {
        failure = "no pseudo-terminal";
        return false;
    }
    // Listens before the client starts, so no byte can arrive unobserved.
    receiver = std::make_unique<Receiver>(line.master);
    std::vector<std::string> argv = {BARE_X_CLIENT_PATH, ptsname(line.master), timesPath};
    if (pulse) {
        argv.push_back("--pulse");
    }
    if (!client.Start(argv, {display.server.EnvEntry()})) {
        failure = "bare-x-client did not start";
        return false;
    }
    window = display.server.FindWindow("bare client", 10000);
    if (window == 0) {
        failure = "no window \"bare client\"; bare-x-client said: " + client.ErrorOutput();
        return false;
    }
    return true;
}

bool WindowFloor::Focus() {
    if (!display.input->Focus(window)) {
        failure = "the bare client's window did not take the focus";
        return false;
    }
    SleepMs(300);
    return true;
}

// Unlike BenchRun::KeyCodeSendTimes, takes every record whatever its first byte. A file that can't
// be opened gives an empty list.
std::vector<double> RecordedWrites(const std::string& path) {
    std::vector<double> times;
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        return times;
    }
    double ms = 0;
    long long count = 0;
    unsigned first = 0;
    while (std::fscanf(file, "%lf %lld %x", &ms, &count, &first) == 3) {
        times.push_back(ms);
    }
    std::fclose(file);
    return times;
}

std::vector<double> WindowFloor::RecordedWrites() const {
    // The :: is required: inside the class the member's name hides the free function.
    return ::RecordedWrites(timesPath);
}
