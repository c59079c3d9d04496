// The window program ended by SIGHUP and SIGTERM again and again on a loaded machine, its window
// given the focus early or late: each run ends within a second of the device's answer to the
// closing exchange. Long (some minutes): it runs only when FM77AV_STRESS is set, e.g.
//   FM77AV_STRESS=1 ctest -R QuitStress --output-on-failure
// (FM77AV_STRESS=N runs it N times instead of 50.)
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "e2e_session.h"

namespace {

// When the simulator (--timestamps) printed `line` (ms, monotonic), or -1.
int64_t WhenPrinted(const std::string& output, const std::string& line) {
    const size_t at = output.find(" " + line + "\n");
    const size_t start = output.rfind('@', at);
    if (at == std::string::npos || start == std::string::npos) {
        return -1;
    }
    return static_cast<int64_t>(std::strtod(output.c_str() + start + 1, nullptr));
}

volatile unsigned long spin = 0;

// Every core busy while it lives (FM77AV_STRESS_LOAD: that many spinners instead, on a machine
// shared with others).
class Load {
  public:
    Load() {
        const char* load = std::getenv("FM77AV_STRESS_LOAD");
        const unsigned cores = load != nullptr && std::atoi(load) > 0
                                   ? static_cast<unsigned>(std::atoi(load))
                                   : std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                for (;;) {
                    spin = spin + 1;
                }
            }
            if (pid > 0) {
                spinners.push_back(pid);
            }
        }
    }
    ~Load() {
        for (const pid_t pid : spinners) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;

  private:
    std::vector<pid_t> spinners;
};

TEST(QuitStress, EveryRunEndsWithinASecondOfTheClosingAnswer) {
    const char* asked = std::getenv("FM77AV_STRESS");
    if (asked == nullptr || *asked == '\0') {
        GTEST_SKIP() << "set FM77AV_STRESS=1 to run it";
    }
    const int runs = std::atoi(asked) > 1 ? std::atoi(asked) : 50;
    Load load;
    for (int run = 0; run < runs; ++run) {
        const bool lateFocus = run % 2 == 1;
        const int signalNumber = run % 4 < 2 ? SIGHUP : SIGTERM;
        SCOPED_TRACE("run " + std::to_string(run) + (lateFocus ? ", focus late" : ", focus early") +
                     (signalNumber == SIGHUP ? ", SIGHUP" : ", SIGTERM"));
        E2eSession session;
        REQUIRE_DISPLAY(session);
        SimulatedTransceiver* device = session.StartTransceiver({"--timestamps"});
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(session.StartEmulator({device->path})) << session.emulator.Output();
        if (!lateFocus) {
            ASSERT_TRUE(session.Focus());
        }
        ASSERT_NE(session.WaitForConsole("Raw Sampling Mode\n", 20000), std::string::npos)
            << session.emulator.Output();
        if (lateFocus) {
            usleep(2500 * 1000);
            ASSERT_TRUE(session.Focus());
        }
        // Some keys typed first, with the signal coming while they go out or after.
        if (run % 3 != 0) {
            ASSERT_TRUE(session.Xdotool({"type", "--delay", "15", "hello"}));
        }
        usleep(static_cast<useconds_t>(50000 * (run % 5)));
        session.emulator.Signal(signalNumber);
        const int status = session.ExitStatusWithin(10000);
        ASSERT_NE(device->process.WaitForOutput("line closed by the emulator\n", 5000),
                  std::string::npos)
            << device->process.Output();
        const std::string heard = device->process.Output();
        const int64_t answered = WhenPrinted(heard, "closing exchange answered");
        const int64_t closed = WhenPrinted(heard, "line closed by the emulator");
        ASSERT_GT(answered, 0) << heard << session.emulator.Output();
        EXPECT_LT(closed - answered, 1000) << heard << session.emulator.Output();
        EXPECT_EQ(status, 0) << session.emulator.Output();
    }
}

}  // namespace
