// The window program and --headless started with no transceiver at all, or with its port held
// by another program: they keep looking, and take the device once it is there or let go. The
// adapters "plugged in" are links to the simulator's pseudo-terminal in a folder the program
// lists as the system's devices (FM77AV_SERIAL_DEVICE_DIR).
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e_session.h"
#include "support/child_process.h"
#include "support/holding_program.h"

namespace {

int64_t MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

// A folder of stand-ins for the system's serial adapters, empty at first, in `scratch` (the
// test's scratch folder, which TestScratchDir empties when asked).
struct Adapters {
    explicit Adapters(const std::string& scratch) : folder(scratch + "/adapters") {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    std::string EnvEntry() const { return "FM77AV_SERIAL_DEVICE_DIR=" + folder; }
    std::string folder;
};

// --headless with no display, its type socket in a folder of its own; `devices` named, or none.
struct Headless {
    Headless(const std::vector<std::string>& environment, const std::vector<std::string>& devices) {
        char folder[] = "/tmp/fm77av-keep-looking-XXXXXX";
        if (mkdtemp(folder) == nullptr) {
            return;
        }
        runtime = folder;
        std::vector<std::string> argv = {"env", "-u",          "DISPLAY",   "-u", "WAYLAND_DISPLAY",
                                         "--",  EMULATOR_PATH, "--headless"};
        argv.insert(argv.end(), devices.begin(), devices.end());
        std::vector<std::string> entries = environment;
        entries.push_back("RUNTIME_DIRECTORY=" + runtime);
        started = program.Start(argv, entries);
    }
    ~Headless() {
        program.Signal(SIGKILL);
        int status = 0;
        program.WaitForExit(5000, status);
        std::filesystem::remove_all(runtime);
    }
    ChildProcess program;
    std::string runtime;
    bool started = false;
};

// How long after the simulator was plugged in the program began to connect to it, and was
// Ready on it (ms; -1 when it did not come).
struct Found {
    int64_t connecting = -1;
    int64_t ready = -1;
};

Found PlugIn(ChildProcess& program, const Adapters& adapters, const SimulatedTransceiver& device) {
    Found found;
    const size_t before = program.Output().size();
    const auto plugged = std::chrono::steady_clock::now();
    const std::string path = adapters.folder + "/ttyUSB0";
    std::filesystem::create_symlink(device.path, path);
    if (program.WaitForOutput(path + " is there now: connecting.\n", 10000, before) ==
        std::string::npos) {
        return found;
    }
    found.connecting = MsSince(plugged);
    if (program.WaitForOutput("Ready on port 1", 10000, before) != std::string::npos) {
        found.ready = MsSince(plugged);
    }
    return found;
}

// The notice of a device plugged in wakes the loop at once; Ready follows after the bring-up's
// own waits (the control-line pulse, the device's settling and configuration pauses).
void ExpectFoundAtOnce(const Found& found, const std::string& output) {
    ASSERT_GE(found.connecting, 0) << output;
    EXPECT_LT(found.connecting, 500) << output;
    EXPECT_GE(found.ready, 0) << output;
}

TEST(KeepLooking, HeadlessWithNoDeviceConnectsAsSoonAsOneIsPluggedIn) {
    Adapters adapters(TestScratchDir());
    Headless run({adapters.EnvEntry()}, {});
    ASSERT_TRUE(run.started);
    ASSERT_NE(run.program.WaitForOutput("Waiting for a USB serial adapter.\n", 15000),
              std::string::npos)
        << run.program.Output();
    EXPECT_EQ(run.program.Output().find("there is no transceiver"), std::string::npos);
    usleep(1500 * 1000);  // it keeps waiting, and says so once
    const std::unique_ptr<SimulatedTransceiver> device = StartSimulatedTransceiver();
    ASSERT_NE(device, nullptr);
    ExpectFoundAtOnce(PlugIn(run.program, adapters, *device), run.program.Output());
}

TEST(KeepLooking, TheWindowWithNoDeviceConnectsAsSoonAsOneIsPluggedIn) {
    E2eSession session;
    REQUIRE_DISPLAY(session);
    Adapters adapters(session.scratch);
    session.environment.push_back(adapters.EnvEntry());
    ASSERT_TRUE(session.StartEmulator({}))
        << session.emulator.Output() << session.emulator.ErrorOutput();
    ASSERT_NE(session.WaitForConsole("Waiting for a USB serial adapter.\n"), std::string::npos)
        << session.emulator.Output();
    SimulatedTransceiver* device = session.StartTransceiver();
    ASSERT_NE(device, nullptr);
    ExpectFoundAtOnce(PlugIn(session.emulator, adapters, *device), session.emulator.Output());
}

// Held by another program at start: the console names the holder, not a missing transceiver,
// and the port is taken within a few seconds of being let go.
TEST(KeepLooking, APortHeldAtStartIsTakenOnceLetGo) {
    const std::unique_ptr<SimulatedTransceiver> device = StartSimulatedTransceiver();
    ASSERT_NE(device, nullptr);
    auto holder = std::make_unique<HoldingProgram>(device->path, true);
    ASSERT_TRUE(holder->holding);
    Headless run({}, {device->path});
    ASSERT_TRUE(run.started);
    const std::string waiting = device->path + " is in use by fm77av-holder (pid " +
                                std::to_string(holder->pid) + "); trying again.\n";
    ASSERT_NE(run.program.WaitForOutput(waiting, 15000), std::string::npos) << run.program.Output();
    EXPECT_EQ(run.program.Output().find("there is no transceiver"), std::string::npos)
        << run.program.Output();
    const size_t before = run.program.Output().size();
    const auto letGo = std::chrono::steady_clock::now();
    holder.reset();
    ASSERT_NE(
        run.program.WaitForOutput(device->path + " is free now: connecting.\n", 10000, before),
        std::string::npos)
        << run.program.Output();
    EXPECT_LT(MsSince(letGo), 3500);
    EXPECT_NE(run.program.WaitForOutput("Ready on port 1", 10000, before), std::string::npos)
        << run.program.Output();
}

}  // namespace
