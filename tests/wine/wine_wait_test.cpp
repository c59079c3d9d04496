// The Windows program's main loop under Wine: it sleeps while nothing comes, the device's bytes
// and its hang-up wake it, and its window sits where it belongs on Wine's desktop.
#include <fstream>
#include <sstream>

#include "wine_session.h"

namespace {

// How often the thread has gone to sleep and been woken again: its voluntary context switches.
long Wakeups(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
            return std::stol(line.substr(line.find(':') + 1));
        }
    }
    return -1;
}

}  // namespace

// Wine runs the program's main thread on the process's first thread. Each call into Wine's
// server counts as a wake-up too, so a loop turn is some tens of them: polling the port every
// millisecond came to about 6000 a second, the idle loop (the heartbeat) to about 60.
TEST(WineWait, ReadyAndIdleTheLoopSleepsAndItsWindowIsAtTheOrigin) {
    WineSession session;
    REQUIRE_WINE(session);
    ASSERT_NE(session.StartReady(7), nullptr) << session.Console();

    // The outer window, frame and title bar included, at (0, 0): all of it on the screen.
    WindowGeometry geometry;
    ASSERT_TRUE(session.display.GetGeometry(session.window, geometry));
    EXPECT_EQ(geometry.x, 0);
    EXPECT_EQ(geometry.y, 0);

    const pid_t pid = session.emulator.Pid();
    const long before = Wakeups(pid);
    ASSERT_GE(before, 0) << "no main thread at " << pid;
    constexpr int kIdleMs = 3000;
    session.emulator.WaitUntil([] { return false; }, kIdleMs);
    const long woken = Wakeups(pid) - before;
    EXPECT_LT(woken, 600) << woken << " wake-ups in " << kIdleMs << " ms";
}

// The reader thread ends with the hang-up and wakes the loop, which names the lost device at
// once, as on Linux.
TEST(WineWait, AHangUpIsNamedWithinASecondAndAHalf) {
    WineSession session;
    REQUIRE_WINE(session);
    SimulatedTransceiver* device = session.StartReady(7, {"--hang-up-after-keys", "2"});
    ASSERT_NE(device, nullptr) << session.Console();
    ASSERT_TRUE(session.Xdotool({"key", "a"}));
    ASSERT_NE(device->process.WaitForOutput("hung up\n", 10000), std::string::npos)
        << device->process.Output();
    EXPECT_NE(session.WaitForConsole("Lost the transceiver on COM7: ", 1500), std::string::npos)
        << session.Console();
    ASSERT_TRUE(session.display.RequestClose(session.window));
    EXPECT_EQ(session.ExitStatusWithin(5000), 0) << session.Console();
}
