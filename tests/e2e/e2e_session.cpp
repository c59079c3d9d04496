/*
 * Builds a session in layers: the constructor prepares the folders, StartEmulator runs the copied
 * program and finds its window, and StartReady chains simulator, program, console message and
 * focus, giving nullptr at the first step that fails. KeySendTimes stands apart and only reads a
 * record file.
 */
#include "e2e_session.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <system_error>

// The scratch folder stays for a look after a failure; the next run of the test empties it.
E2eSession::E2eSession() {
    scratch = TestScratchDir();
    // Throws if the copy already exists, so the scratch folder must not still hold one.
    std::filesystem::copy_file(EMULATOR_PATH, scratch + "/fm77av-keyboard");
    char folder[] = "/tmp/fm77av-e2e-XXXXXX";
    // On failure `runtime` stays empty, and the destructor then removes nothing.
    if (mkdtemp(folder) != nullptr) {
        runtime = folder;
    }
}

E2eSession::~E2eSession() {
    if (!runtime.empty()) {
        // The error code keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(runtime, ignored);
    }
}

bool E2eSession::StartEmulator(const std::vector<std::string>& devices) {
    std::vector<std::string> argv = {scratch + "/fm77av-keyboard"};
    argv.insert(argv.end(), devices.begin(), devices.end());
    std::vector<std::string> entries = {display.EnvEntry(), "RUNTIME_DIRECTORY=" + runtime};
    entries.insert(entries.end(), environment.begin(), environment.end());
    if (!emulator.Start(argv, entries, scratch))
        return false;
    window = display.FindWindow("Main Window", 20000);
    return window != 0;
}

size_t E2eSession::WaitForConsole(const std::string& text, int timeoutMs, size_t from) {
    return emulator.WaitForOutput(text, timeoutMs, from);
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

std::vector<double> KeySendTimes(const std::string& path) {
    std::ifstream in(path);
    std::vector<double> times;
    double ms = 0;
    int bytes = 0;
    std::string first;
    // Stops at the first record that does not parse; a missing file gives an empty list. "12.5 3
    // 81" adds 12.5.
    while (in >> ms >> bytes >> first) {
        if (first == "81" || first == "03") {
            times.push_back(ms);
        }
    }
    return times;
}
