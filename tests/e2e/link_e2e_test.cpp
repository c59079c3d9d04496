// The program finds the simulated transceiver, brings it to ready and closes it in order.
#include "e2e_session.h"
#include "support/expect_in_order.h"

namespace {

// The parameter picks the simulator's options: true starts it with --pulse, false with none, and
// the one test body runs for both.
class BringUp : public testing::TestWithParam<bool> {};

}  // namespace

TEST_P(BringUp, ReachesReadyAndClosesInOrder) {
    bool pulse = GetParam();
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartTransceiver(
        pulse ? std::vector<std::string>{"--pulse"} : std::vector<std::string>{});
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(session.StartEmulator({device->path}));
    // This is the last startup line expected, so once it has arrived the output checked below
    // already holds the ones before it.
    ASSERT_NE(session.WaitForConsole("Raw Sampling Mode\n"), std::string::npos)
        << session.emulator.Output();

    // Entries whose value may vary, such as the count after "Flushed ", stop before that value so
    // the test does not pin it.
    std::vector<std::string> expected = {"Testing " + device->path + "\n",
                                         "Found Port 1.\n",
                                         "Default Bits/Byte=",
                                         "Default Baud Rate=",
                                         "Speed set to 380000 bits-per-second.\n",
                                         "Flushed ",
                                         "Sent 5 bytes\n",
                                         "Sent 1 bytes\n"};
    // Only the pulse device brings this refusal, and it has to come before the ready line, so it
    // is added before that one.
    if (pulse)
        expected.push_back("Danger! '$' detected!  Not going to send it!\n");
    expected.push_back("Raw Sampling Mode\n");
    ExpectInOrder(session.emulator.Output(), expected);

    // Startup has already printed the same two "Sent" lines. Only output past this mark counts, or
    // those earlier lines would satisfy the closing check.
    size_t mark = session.emulator.Output().size();
    ASSERT_TRUE(session.display.RequestClose(session.window));
    // The closing exchange goes out (five zero bytes, then "R") and the device's "OK" ends it.
    EXPECT_EQ(session.ExitStatusWithin(10000), 0);
    ExpectInOrder(session.emulator.Output().substr(mark), {"Sent 5 bytes\n", "Sent 1 bytes\n"});
}

INSTANTIATE_TEST_SUITE_P(BothDeviceKinds, BringUp, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& param) {
                             return param.param ? "PulseDevice" : "CodeDevice";
                         });

TEST(PortScan, SettlesOnTheOnlyPortThatAnswers) {
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* first = session.StartTransceiver({"--silent"});
    SimulatedTransceiver* second = session.StartTransceiver();
    SimulatedTransceiver* third = session.StartTransceiver({"--silent"});
    ASSERT_TRUE(first && second && third);
    // The position in this list gives the port number: first is port 1, second port 2 and third
    // port 3.
    ASSERT_TRUE(session.StartEmulator({first->path, second->path, third->path}));
    // Port 3 is tried first and times out; port 2 answers.
    ASSERT_NE(session.WaitForConsole("Raw Sampling Mode\n", 20000), std::string::npos)
        << session.emulator.Output();

    // A key typed now reaches the middle transceiver.
    ASSERT_TRUE(session.Focus());
    ASSERT_TRUE(session.Xdotool({"key", "a"}));
    EXPECT_NE(second->process.WaitForOutput("press A\n", 5000), std::string::npos)
        << second->process.Output();
    // Looked at only after the middle device has reported its key. Searching for "press" without a
    // key name catches any key that went to a silent port.
    EXPECT_EQ(first->process.Output().find("press"), std::string::npos);
    EXPECT_EQ(third->process.Output().find("press"), std::string::npos);
}

TEST(Closing, GivesUpOnADeviceThatNeverAnswersTheClose) {
    E2eSession session;
    REQUIRE_DISPLAY(session);
    SimulatedTransceiver* device = session.StartTransceiver({"--no-close-answer"});
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(session.StartEmulator({device->path}));
    ASSERT_NE(session.WaitForConsole("Raw Sampling Mode\n"), std::string::npos);
    ASSERT_TRUE(session.display.RequestClose(session.window));
    // The missing answer must not hold the program up: it still has to end with status 0 within 10
    // seconds.
    EXPECT_EQ(session.ExitStatusWithin(10000), 0);
}
