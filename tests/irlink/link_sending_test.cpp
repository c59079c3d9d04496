// Key codes going out through the link: code packets with their confirmations, pulse trains,
// the "$" guard, and a device that stops taking bytes or hangs up.
#include <gtest/gtest.h>

#include <algorithm>

#include "link_fixture.h"

namespace {

const char kPatternA[] = "101010110110101001001001010101";
const char kPatternB[] = "101010110101010101001001010101";

std::vector<uint8_t> CodePacket(const std::vector<uint8_t>& staged) {
    std::vector<uint8_t> packet(1 + staged.size(), 0x81);
    std::copy(staged.begin(), staged.end(), packet.begin() + 1);
    return packet;
}

TEST_F(LinkTest, CodeDeviceConfirmsEachCodeAndAStagedCodeGoesOutOnTheFirstC) {
    BringToReady("A277", "S77");
    link.SetCode(kPatternA);
    const std::vector<uint8_t> first = link.PendingBytes();
    EXPECT_EQ(ConsoleOf([&] { link.SendCode(); }), "Sent 5 bytes\n");
    EXPECT_EQ(link.GetState(), LinkState::AwaitingConfirmation);
    EXPECT_EQ(link.GetPendingSize(), 0u);
    ExpectDeviceReceived(CodePacket(first));

    // A second code staged while waiting waits too.
    link.SetCode(kPatternB);
    const std::vector<uint8_t> second = link.PendingBytes();
    EXPECT_EQ(ConsoleOf([&] { link.SendCode(); }), "");
    AdvanceAndUpdate(60000);  // no time-out here
    EXPECT_EQ(link.GetState(), LinkState::AwaitingConfirmation);

    const size_t receivedBefore = Logged('R').size();
    DeviceSends("xCC");
    EXPECT_EQ(AdvanceAndUpdate(0), "Sent 5 bytes\n");
    ExpectDeviceReceived(CodePacket(second));
    EXPECT_EQ(link.GetState(), LinkState::Ready);
    EXPECT_EQ(link.GetPendingSize(), 0u);
    EXPECT_EQ(Logged('R').size(), receivedBefore);  // confirmations are not recorded
}

TEST_F(LinkTest, PulseDeviceGetsTheTrainOnTheNextUpdateAndNeverADollar) {
    BringToReady("V123", "S01");
    EXPECT_FALSE(link.StartTransmitting());  // nothing staged

    link.BuildPulseTrain("110100", false);
    EXPECT_EQ(ConsoleOf([&] { EXPECT_TRUE(link.StartTransmitting()); }), "Start Transmitting\n");
    EXPECT_EQ(link.GetState(), LinkState::TransmittingPulses);
    EXPECT_FALSE(link.StartTransmitting());
    EXPECT_EQ(AdvanceAndUpdate(0), "Sent 9 bytes\n");
    ExpectDeviceReceived({0x03, 0x04, 0x98, 0x02, 0x4C, 0x02, 0x4C, 0xFF, 0xFF});
    EXPECT_EQ(link.GetState(), LinkState::Ready);
    EXPECT_EQ(link.GetPendingSize(), 8u);  // a sent train stays staged

    // A run of 16 equal slots makes a count with the high byte 0x24: the packet is refused.
    const size_t sentBefore = Logged('S').size();
    link.BuildPulseTrain(std::string(16, '1') + "01", false);
    EXPECT_EQ(ConsoleOf([&] { EXPECT_TRUE(link.StartTransmitting()); }), "Start Transmitting\n");
    EXPECT_EQ(AdvanceAndUpdate(0), "Danger! '$' detected!  Not going to send it!\n");
    EXPECT_EQ(link.GetState(), LinkState::Ready);
    EXPECT_EQ(Logged('S').size(), sentBefore);

    // A code packet on a pulse device goes out and awaits no confirmation.
    link.SetCode(std::string(30, '0'));
    EXPECT_EQ(ConsoleOf([&] { link.SendCode(); }), "Sent 5 bytes\n");
    EXPECT_EQ(link.GetState(), LinkState::Ready);
    ExpectDeviceReceived({0x81, 0, 0, 0, 0});
}

TEST_F(LinkTest, ADeviceThatStopsReadingEndsInAPacketSendFailure) {
    OpenLink();
    AdvanceAndUpdate(0);
    ExpectDeviceReceived({0, 0, 0, 0, 0});
    pty.FillSlaveOutput();
    DeviceSends("OK");
    AdvanceAndUpdate(301);
    EXPECT_EQ(AdvanceAndUpdate(0), "Sent 0 bytes\n");  // after its bound of 1 s for the byte
    EXPECT_EQ(link.GetState(), LinkState::DeviceIoError);
    EXPECT_EQ(link.GetCondition(), LinkCondition::PacketSendFailure);
    EXPECT_EQ(Logged('S'), (std::vector<uint8_t>{0, 0, 0, 0, 0}));
    // The failed "R" does not end the Update: what the device said is still read and recorded,
    // and its "OK" no longer moves the link.
    EXPECT_EQ(Logged('R'), Bytes("OK"));
}

TEST_F(LinkTest, AHangUpEndsInAPacketSendFailure) {
    BringToReady("A277", "S77");
    pty.CloseMaster();
    EXPECT_EQ(AdvanceAndUpdate(0), "");
    link.SetCode(kPatternA);
    EXPECT_EQ(ConsoleOf([&] { link.SendCode(); }), "Sent 0 bytes\n");
    EXPECT_EQ(link.GetState(), LinkState::DeviceIoError);
    EXPECT_EQ(link.GetCondition(), LinkCondition::PacketSendFailure);
    AdvanceAndUpdate(0);
    EXPECT_EQ(link.GetState(), LinkState::DeviceIoError);
}

}  // namespace
