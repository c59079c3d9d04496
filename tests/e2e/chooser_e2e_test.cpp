// The file chooser keeps nothing waiting: while it is open, a signal quits the program in order
// and a device that goes away is noticed on time; the chooser goes with the program.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>

#include "e2e_session.h"
#include "support/wait_until.h"

namespace {

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A stand-in zenity first on the program's PATH: it notes its process number and stays open
// until it is closed, as a user who does not answer leaves it.
class OpenChooser : public testing::Test {
  protected:
    void SetUp() override {
        const std::string bin = session.scratch + "/bin";
        mkdir(bin.c_str(), 0755);
        const std::string zenity = bin + "/zenity";
        std::ofstream(zenity) << "#!/bin/sh\necho $$ > \"$0.pid\"\nexec sleep 600\n";
        ASSERT_EQ(chmod(zenity.c_str(), 0755), 0);
        pidFile = zenity + ".pid";
        const char* path = getenv("PATH");
        session.environment = {"PATH=" + bin + ":" + (path != nullptr ? path : "/usr/bin:/bin")};
    }

    // AUTO-TYPE clicked and the chooser up: its process number, or 0.
    pid_t OpenIt() {
        if (!session.Click(panel::kAutoType)) {
            return 0;
        }
        pid_t pid = 0;
        WaitUntil(
            [&] {
                std::ifstream(pidFile) >> pid;
                return pid > 0;
            },
            10000);
        return pid;
    }

    static bool Running(pid_t pid) { return kill(pid, 0) == 0; }

    E2eSession session;
    std::string pidFile;
};

TEST_F(OpenChooser, ATerminateQuitsInOrderWithinASecondAndClosesIt) {
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartReady();
    ASSERT_NE(device, nullptr) << session.emulator.Output();
    const pid_t chooser = OpenIt();
    ASSERT_GT(chooser, 0) << session.emulator.Output();

    const size_t mark = session.emulator.Output().size();
    const int64_t signalled = NowMs();
    session.emulator.Signal(SIGTERM);
    EXPECT_EQ(session.ExitStatusWithin(5000), 0);
    EXPECT_LE(NowMs() - signalled, 1000);
    const std::string closing = session.emulator.Output().substr(mark);
    const size_t zeros = closing.find("Sent 5 bytes\n");
    ASSERT_NE(zeros, std::string::npos) << closing;
    EXPECT_NE(closing.find("Sent 1 bytes\n", zeros), std::string::npos) << closing;
    EXPECT_NE(device->process.WaitForOutput("closing exchange answered\n", 5000), std::string::npos)
        << device->process.Output();
    EXPECT_FALSE(Running(chooser)) << "the chooser outlived the program";
}

TEST_F(OpenChooser, AHangUpIsNoticedOnTimeAndTheCloseBoxStillQuits) {
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartReady();
    ASSERT_NE(device, nullptr) << session.emulator.Output();
    const pid_t chooser = OpenIt();
    ASSERT_GT(chooser, 0) << session.emulator.Output();

    // The device vanishes: its end of the line closes with it.
    device->process.Signal(SIGKILL);
    EXPECT_NE(session.WaitForConsole("Lost the transceiver on " + device->path + ": ", 1500),
              std::string::npos)
        << session.emulator.Output();
    EXPECT_TRUE(Running(chooser));

    ASSERT_TRUE(session.display.RequestClose(session.window));
    EXPECT_EQ(session.ExitStatusWithin(5000), 0) << session.emulator.Output();
    EXPECT_FALSE(Running(chooser)) << "the chooser outlived the program";
}

}  // namespace
