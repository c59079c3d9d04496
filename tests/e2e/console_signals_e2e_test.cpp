// Ctrl+C, a kill and the closing of the terminal (which the desktop entry opens) all quit in
// order: the transceiver gets its closing exchange before the program ends.
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_session.h"

namespace {

class ConsoleSignal : public testing::TestWithParam<int> {};

TEST_P(ConsoleSignal, ClosesTheTransceiverAndEndsWithStatusZero) {
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartReady();
    ASSERT_NE(device, nullptr) << session.emulator.Output();
    const size_t mark = session.emulator.Output().size();
    session.emulator.Signal(GetParam());
    EXPECT_EQ(session.ExitStatusWithin(10000), 0);
    const std::string closing = session.emulator.Output().substr(mark);
    // Five zero bytes, then "R".
    const size_t zeros = closing.find("Sent 5 bytes\n");
    ASSERT_NE(zeros, std::string::npos) << closing;
    EXPECT_NE(closing.find("Sent 1 bytes\n", zeros), std::string::npos) << closing;
    // And the device took it as the closing exchange.
    EXPECT_NE(device->process.WaitForOutput("closing exchange answered\n", 5000), std::string::npos)
        << device->process.Output();
}

INSTANTIATE_TEST_SUITE_P(Signals, ConsoleSignal, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& param) {
                             return std::string(param.param == SIGINT    ? "Interrupt"
                                                : param.param == SIGTERM ? "Terminate"
                                                                         : "HangUp");
                         });

// Whether a UUCP lock file for the device is left in either lock directory.
bool LockFileLeft(const std::string& devicePath) {
    const std::string name = "LCK.." + devicePath.substr(devicePath.rfind('/') + 1);
    std::error_code error;
    return std::filesystem::exists("/var/lock/" + name, error) ||
           std::filesystem::exists("/run/lock/" + name, error);
}

// A console reader gone before the program printed anything (`| head -n 0`): the signals are
// caught before anything is opened or said, so the first line written does not end the program
// with the port open and its lock file left; it comes up, and a hang-up quits it in order. With
// the window and without (--headless).
class SignalsFromTheStart : public testing::TestWithParam<bool> {};

TEST_P(SignalsFromTheStart, AConsoleReaderGoneAtOnceEndsNothing) {
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartTransceiver();
    ASSERT_NE(device, nullptr);
    std::vector<std::string> argv = {session.scratch + "/fm77av-keyboard", device->path};
    if (GetParam()) {
        argv.push_back("--headless");
    }
    ASSERT_TRUE(session.emulator.Start(argv, {session.display.EnvEntry()}, session.scratch));
    session.emulator.CloseOutput();
    EXPECT_NE(device->process.WaitForOutput("ready for key codes\n", 15000), std::string::npos)
        << device->process.Output();
    EXPECT_TRUE(LockFileLeft(device->path));
    // Still in the bring-up's last wait: a hang-up there ends the program at once, port closed.
    session.emulator.Signal(SIGHUP);
    EXPECT_EQ(session.ExitStatusWithin(10000), 0) << session.emulator.ErrorOutput();
    EXPECT_FALSE(LockFileLeft(device->path));
}

INSTANTIATE_TEST_SUITE_P(WindowAndHeadless, SignalsFromTheStart, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& param) {
                             return param.param ? "Headless" : "Window";
                         });

}  // namespace
