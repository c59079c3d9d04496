// Ctrl+C, a kill and the closing of the terminal (which the desktop entry opens) all quit in
// order: the transceiver gets its closing exchange before the program ends.
#include <csignal>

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

}  // namespace
