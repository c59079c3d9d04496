#include "e2e_session.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

E2eSession::E2eSession() {
    scratch = TestScratchDir();
    std::filesystem::copy_file(EMULATOR_PATH, scratch + "/fm77av-keyboard");
}

// The scratch folder stays for a look after a failure; the next run of the test empties it.
E2eSession::~E2eSession() {
    if (emulator.Running()) {
        emulator.Signal(SIGKILL);
    }
}

SimulatedTransceiver* E2eSession::StartTransceiver(const std::vector<std::string>& switches) {
    auto transceiver = std::make_unique<SimulatedTransceiver>();
    std::vector<std::string> argv = {SIMULATOR_PATH};
    argv.insert(argv.end(), switches.begin(), switches.end());
    if (!transceiver->process.Start(argv))
        return nullptr;
    size_t end = transceiver->process.WaitForOutput("\n", 10000);
    if (end == std::string::npos)
        return nullptr;
    transceiver->path = transceiver->process.Output().substr(0, end - 1);
    transceivers.push_back(std::move(transceiver));
    return transceivers.back().get();
}

bool E2eSession::StartEmulator(const std::vector<std::string>& devices) {
    std::vector<std::string> argv = {scratch + "/fm77av-keyboard"};
    argv.insert(argv.end(), devices.begin(), devices.end());
    if (!emulator.Start(argv, {display.EnvEntry()}, scratch))
        return false;
    window = display.FindWindow("Main Window", 20000);
    return window != 0;
}

size_t E2eSession::WaitForConsole(const std::string& text, int timeoutMs, size_t from) {
    return emulator.WaitForOutput(text, timeoutMs, from);
}

int E2eSession::ExitStatusWithin(int timeoutMs) {
    int status = -1;
    if (!emulator.WaitForExit(timeoutMs, status))
        return -1;
    return status;
}

bool E2eSession::Xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunCommand(argv, 20000, nullptr, {display.EnvEntry()}) == 0;
}

bool E2eSession::ClickAt(int x, int y) {
    WindowGeometry geometry;
    if (!display.GetGeometry(window, geometry))
        return false;
    return Xdotool({"mousemove", std::to_string(geometry.x + x), std::to_string(geometry.y + y),
                    "click", "1"});
}

bool E2eSession::WaitForColourAt(int x, int y, uint32_t colour, int timeoutMs) {
    for (int waited = 0; waited <= timeoutMs; waited += 20) {
        Screenshot shot;
        if (Capture(shot) && x < shot.width && y < shot.height && shot.At(x, y) == colour) {
            return true;
        }
        usleep(20000);
    }
    return false;
}

bool E2eSession::WaitForScreen(const std::function<bool(const Screenshot&)>& shows, int timeoutMs,
                               unsigned long of) {
    for (int waited = 0; waited <= timeoutMs; waited += 20) {
        Screenshot shot;
        if (display.Capture(of != 0 ? of : window, shot) && shows(shot)) {
            return true;
        }
        usleep(20000);
    }
    return false;
}

bool E2eSession::Focus() {
    return Xdotool({"windowfocus", "--sync", std::to_string(window)});
}

SimulatedTransceiver* E2eSession::StartReady(const std::vector<std::string>& switches) {
    SimulatedTransceiver* device = StartTransceiver(switches);
    if (!device || !StartEmulator({device->path}))
        return nullptr;
    if (WaitForConsole("Raw Sampling Mode\n", 15000) == std::string::npos)
        return nullptr;
    if (!Focus())
        return nullptr;
    return device;
}

std::vector<std::string> KeyEvents(const std::string& transceiverOutput) {
    std::vector<std::string> events;
    size_t start = 0;
    while (start < transceiverOutput.size()) {
        size_t end = transceiverOutput.find('\n', start);
        if (end == std::string::npos)
            break;
        std::string line = transceiverOutput.substr(start, end - start);
        size_t at = line.find("press ");
        if (at == std::string::npos)
            at = line.find("release ");
        if (at != std::string::npos)
            events.push_back(line.substr(at));
        start = end + 1;
    }
    return events;
}
