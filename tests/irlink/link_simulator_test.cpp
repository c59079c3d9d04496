// The link against the simulated transceiver: both speak the same bytes, and the simulator
// tells a reconnect (close, then open at once, as the program's Connect does) from a close.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "clock/clock.h"
#include "irlink/ir_link.h"
#include "link_fixture.h"
#include "serial/serial_port.h"
#include "support/simulated_transceiver.h"
#include "support/wait_until.h"

namespace {

// The link's own waits pass on the driven clock; the simulator's answers are awaited in real
// time (bounded), and the states with a time-out never see the driven clock move, so the
// simulator's pace cannot make them time out.
LinkState DriveUntilReady(IrLink& link) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (link.GetState() != LinkState::Ready && link.GetState() != LinkState::DeviceIoError &&
           std::chrono::steady_clock::now() < deadline) {
        const LinkState state = link.GetState();
        if (state == LinkState::EnteringSamplerMode) {
            TwAdvanceDrivenClockMs(301);  // the pause before "S"
            link.Update();
        }
        if (state == LinkState::Handshake || state == LinkState::SelfTest ||
            state == LinkState::EnteringSamplerMode) {
            // The link moves on once it has read the simulator's answer.
            WaitUntil(
                [&] {
                    link.Update();
                    return link.GetState() != state;
                },
                5000, 1);
        } else {
            TwAdvanceDrivenClockMs(301);
            link.Update();
        }
    }
    return link.GetState();
}

struct DrivenClock {
    DrivenClock() { TwSetDrivenClock(1000000000); }
    ~DrivenClock() { TwUseRealClock(); }
};

TEST(LinkWithSimulator, AReconnectIsABringUpEvenForADeviceThatIgnoresTheClose) {
    const std::unique_ptr<SimulatedTransceiver> transceiver =
        StartSimulatedTransceiver({"--no-close-answer"});
    ASSERT_NE(transceiver, nullptr);
    ChildProcess& simulator = transceiver->process;
    SetPortCandidates({transceiver->path});
    DrivenClock clock;

    IrLink link;
    ASSERT_TRUE(link.Open(1));
    EXPECT_EQ(DriveUntilReady(link), LinkState::Ready) << simulator.Output();
    EXPECT_TRUE(link.IsCodeDevice());

    link.Close();
    ASSERT_TRUE(link.Open(1));
    // The port's pulse gives the device 800 ms to see the line close before the first bytes;
    // on the driven clock those pass at once, so the test waits for the device instead.
    ASSERT_NE(simulator.WaitForOutput("line closed by the emulator", 10000), std::string::npos)
        << simulator.Output();
    EXPECT_EQ(DriveUntilReady(link), LinkState::Ready) << simulator.Output();
    EXPECT_EQ(simulator.Output().find("closing exchange"), std::string::npos) << simulator.Output();
}

}  // namespace
